// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/exception.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A command line vk280ctl cannot run: unknown command or option, a missing or malformed value.
class UsageError : public Exception
{
public:
    using Exception::Exception;
};

// The command line as given. Options may stand before or after the command.
struct Invocation
{
    bool help = false;
    bool version = false;
    bool json = false;
    // The link settings that override the settings file.
    std::optional<QString> port;
    std::optional<qint32> baud;
    std::optional<quint8> parity;
    std::optional<quint8> station;
    // The command and its arguments, e.g. "hart", "0", "1".
    QStringList words;
    // The command's own options by name without the dashes; flags hold an empty text.
    QMap<QString, QString> commandOptions;
};

// Reads argv (without the program name). Raises UsageError.
Invocation ParseInvocation(const QStringList &arguments);

// The integer of an option or argument as the window reads numbers (decimal, or hexadecimal
// after "0x" or "$"), within min..max; otherwise UsageError naming what was wrong.
qint32 ParseNumber(const QString &what, const QString &text, qint32 min, qint32 max);

// Raises UsageError when the command was given an option it does not take, or a required one
// is missing.
void CheckCommandOptions(const Invocation &invocation, const QStringList &allowed,
                         const QStringList &required = {});

// The text of --help.
QString HelpText();
