// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace platform {

// Raised when a profile file cannot be written; what() is UTF-8 and names the file.
class ProfileWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ProfileKey
{
    QString section;
    QString key;
    QString defaultValue;
};

struct ProfileValue
{
    QString section;
    QString key;
    QString value;
};

// Reads several keys of a Windows-style INI file in one pass, so that they come from one
// version of the file; a missing or unreadable file, section or key gives its default.
// Names are case-insensitive (ASCII), values are stored in code page 1251, the first of
// duplicate keys counts, and blanks and one pair of quotes around a value are not part of it.
// A line longer than 4 KiB is never read, so a huge value reads as missing and costs no more
// than reading past it.
QStringList ReadProfileStrings(const QString &file, const QList<ProfileKey> &keys);

// Writes several keys in one replace of the file: each changes only its own value, or is
// added to its section, or its section is added at the end; every other byte stays as it
// was. The file is created when missing and replaced atomically, so a failed or killed write
// leaves the old file whole.
void WriteProfileStrings(const QString &file, const QList<ProfileValue> &values);

} // namespace platform
