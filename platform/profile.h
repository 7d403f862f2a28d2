#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// Raised when a profile file cannot be written; what() is UTF-8 and names the file.
class ProfileWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Key-by-key access to a Windows-style INI file. Section and key names are
// case-insensitive; values are stored in code page 1251. A missing file, section or key
// reads as the default.
QString ReadProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &defaultValue);

// Replaces one value and keeps every other key and comment. The file is created when
// missing and replaced atomically, so a failed write leaves the old file whole.
void WriteProfileString(const QString &file, const QString &section, const QString &key,
                        const QString &value);

} // namespace platform
