// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/report.h"

#include "platform/messagebox.h"

#include <QJsonDocument>

#include <cstdio>

namespace {
void writeLine(std::FILE *stream, const QByteArray &line)
{
    // Each line is flushed as written, so stdout and stderr lines appear in the order they were
    // written and a pipe reader sees them at once.
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

QByteArray compact(const QJsonObject &object)
{
    // Compact JSON contains no line breaks, so each object stays on the single line writeLine
    // gives it.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

void WriteOutLine(const QByteArray &line)
{
    writeLine(stdout, line);
}

void Report::result(const QStringList &lines, const QJsonObject &object) const
{
    if (m_json) {
        WriteOutLine(compact(object));
        return;
    }
    for (const QString &line : lines)
        WriteOutLine(line.toUtf8());
}

void Report::note(const QString &text) const
{
    const QString line = platform::MessageBoxLine(text);
    writeLine(stderr, m_json ? compact({ { QStringLiteral("note"), line } }) : line.toUtf8());
}

// Returns the code it was given, so a caller can write "return report.error(...)". In JSON mode
// the code also travels in the object as "exit_code".
ExitCode Report::error(ExitCode code, const QString &text) const
{
    const QString line = platform::MessageBoxLine(text);
    writeLine(stderr,
              m_json ? compact(
                  { { QStringLiteral("error"), line }, { QStringLiteral("exit_code"), int(code) } })
                     : line.toUtf8());
    return code;
}
