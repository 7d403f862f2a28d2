// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/exitcodes.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Where vk280ctl's results and errors go: text lines or JSON on stdout, errors as one line on
// stderr (a JSON object with --json). Every line is flushed as it is written.
class Report
{
public:
    explicit Report(bool json)
        : m_json(json)
    { }

    bool json() const { return m_json; }

    // A result: the text lines, or the JSON object as one compact line.
    void result(const QStringList &lines, const QJsonObject &object) const;
    // A note beside a result (e.g. a date the module holds that names no date).
    void note(const QString &text) const;
    // An error, in the window's words on one line, and the exit status it leads to.
    ExitCode error(ExitCode code, const QString &text) const;

private:
    bool m_json;
};

// Writes one line to stdout and flushes it, so that a reader of a pipe sees it at once.
void WriteOutLine(const QByteArray &line);
