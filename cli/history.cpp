// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/history.h"

#include "cli/failure.h"
#include "cli/report.h"
#include "records/accuracycheckdata.h"
#include "records/historyexport.h"
#include "records/recordsdatabase.h"

#include "platform/executable.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

namespace {
#ifdef _WIN32
// Looked up in the directory that holds this executable, not on the search path.
const QString CertificatePrinter = QStringLiteral("vk280-certificate.exe");
#else
const QString CertificatePrinter = QStringLiteral("vk280-certificate");
#endif

// The module as the passport names it: "A5", "5", or the letter and the number apart.
ModuleIdentity moduleArgument(const Invocation &invocation)
{
    // The --module value is joined with an optional positional word. So "--module A 5" becomes
    // "A5" and "--module 5" stays "5". A third word is an error.
    QString text = invocation.commandOptions.value(QStringLiteral("module"));
    if (invocation.words.size() == 2)
        text += invocation.words[1];
    else if (invocation.words.size() > 2)
        throw UsageError(QStringLiteral("history: лишние аргументы"));
    // An optional single letter, optional spaces, then one to four digits. For example, "a 12"
    // gives letter "A" and number 12, and "5" gives an empty letter.
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]?)\\s*(\\d{1,4})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        throw UsageError(
            QStringLiteral("--module: ожидается буква и номер модуля, получено «%1»").arg(text));
    ModuleIdentity module;
    module.letter = match.captured(1).toUpper();
    // Four digits would allow up to 9999, but ParseNumber limits the number to 0–2047.
    module.number = quint16(ParseNumber(QStringLiteral("--module"), match.captured(2), 0, 2047));
    return module;
}

bool sameRegistration(const ModuleIdentity &a, const ModuleIdentity &b)
{
    return a.letter == b.letter && a.number == b.number;
}

// Shown in local time as dd.MM.yyyy, or a dash when there is no date.
QString dateText(const std::optional<QDateTime> &at)
{
    return at ? at->toLocalTime().toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("—");
}

ExitCode history(const Invocation &invocation, const Report &report, RecordsDatabase &db)
{
    CheckCommandOptions(invocation, { QStringLiteral("module") });
    // The calibration interval from the database settings gives each module's due date.
    const int months = db.config().intervalMonths;
    const QList<ModuleSummary> modules = db.modules();
    // Without --module, every module in the history is summarised, and any positional word is an
    // error.
    if (!invocation.commandOptions.contains(QStringLiteral("module"))) {
        if (invocation.words.size() > 1)
            throw UsageError(QStringLiteral("history: лишние аргументы"));
        QStringList lines;
        QJsonArray list;
        for (const ModuleSummary &s : modules) {
            const std::optional<QDate> due = DueDate(s.lastCalibration, months);
            // Only the verdict text "PASS" counts as passed; any other verdict is shown as failed.
            // The event count needs its own arg call because it is a number, not a string.
            lines << QStringLiteral("%1 № %2: калибровка %3, до %4, проверка %5%6, событий %7")
                         .arg(s.module.typeText, s.module.registration(),
                              dateText(s.lastCalibration),
                              due ? due->toString(QStringLiteral("dd.MM.yyyy"))
                                  : QStringLiteral("—"),
                              dateText(s.lastCheck),
                              s.lastCheck ? QStringLiteral(" ")
                                      + VerdictText(s.lastCheckVerdict == QLatin1String("PASS"))
                                          : QString())
                         .arg(s.events);
            list.append(ModuleSummaryToJson(s, months));
        }
        if (lines.isEmpty())
            lines << QStringLiteral("История пуста.");
        report.result(lines, { { QStringLiteral("modules"), list } });
        return ExitCode::Success;
    }
    const ModuleIdentity wanted = moduleArgument(invocation);
    QStringList lines;
    QJsonArray list;
    bool found = false;
    // Every summary with the same letter and number adds its events to the list, not just the
    // first match.
    for (const ModuleSummary &s : modules) {
        if (!sameRegistration(s.module, wanted))
            continue;
        found = true;
        for (const RecordEvent &e : db.events(s.moduleId)) {
            // The record id is right-aligned in six columns, so the ids line up.
            lines << QStringLiteral("%1  %2  %3%4")
                         .arg(e.id, 6)
                         .arg(e.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                              KindText(e.kind),
                              e.verdict.isEmpty() ? QString()
                                                  : QStringLiteral(": ")
                                      + VerdictText(e.verdict == QLatin1String("PASS")));
            list.append(EventToJsonObject(e));
        }
    }
    // A module absent from the history raises a plain Exception, which exits with BadArguments.
    if (!found)
        throw Exception(
            QStringLiteral("Модуль № %1 в истории не найден").arg(wanted.registration()));
    report.result(lines, { { QStringLiteral("events"), list } });
    return ExitCode::Success;
}

ExitCode certificate(const Invocation &invocation, const Report &report, RecordsDatabase &db)
{
    CheckCommandOptions(invocation, { QStringLiteral("pdf") }, { QStringLiteral("pdf") });
    if (invocation.words.size() != 2)
        throw UsageError(QStringLiteral("certificate: нужен номер записи"));
    // Record ids run from 1 to the largest 32-bit signed integer.
    const qint64 id = ParseNumber(QStringLiteral("номер записи"), invocation.words[1], 1,
                                  std::numeric_limits<qint32>::max());
    const std::optional<RecordEvent> event = db.event(id);
    if (!event)
        throw Exception(QStringLiteral("Записи %1 в истории нет").arg(id));
    const QString path = invocation.commandOptions.value(QStringLiteral("pdf"));
    // The page is laid out by Qt Gui, which vk280ctl does without: a helper beside it prints.
    QJsonObject record = QJsonDocument::fromJson(EventToJson(*event)).object();
    record.insert(QStringLiteral("id"), event->id);
    QProcess printer;
    // The helper's standard output goes straight to ours. Its error output stays captured, to be
    // read if it fails.
    printer.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // The PDF path is the helper's only argument.
    printer.start(QFileInfo(platform::ExecutablePath()).absoluteDir().filePath(CertificatePrinter),
                  { path });
    if (!printer.waitForStarted())
        throw FileError(QStringLiteral("Не удалось запустить %1: %2")
                            .arg(CertificatePrinter, printer.errorString()));
    printer.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    printer.closeWriteChannel();
    // A helper that runs over 60 seconds, crashes or exits non-zero raises FileError. The message
    // is the helper's trimmed error output, or a generic message when that is empty.
    if (!printer.waitForFinished(60000) || printer.exitStatus() != QProcess::NormalExit
        || printer.exitCode() != 0) {
        const QString reason = QString::fromUtf8(printer.readAllStandardError()).trimmed();
        throw FileError(reason.isEmpty()
                            ? QStringLiteral("Не удалось напечатать протокол в %1").arg(path)
                            : reason);
    }
    report.result({ QStringLiteral("Протокол записи %1 сохранён: %2").arg(id).arg(path) },
                  { { QStringLiteral("id"), id }, { QStringLiteral("pdf"), path } });
    return ExitCode::Success;
}
} // namespace

// value(0) gives an empty string when there are no words, which is not a history command.
bool IsHistoryCommand(const Invocation &invocation)
{
    const QString command = invocation.words.value(0);
    return command == u"history" || command == u"certificate";
}

ExitCode RunHistoryCommand(const Invocation &invocation, const Report &report,
                           const QString &settingsFile)
{
    RecordsDatabase db(ReadRecordsConfig(settingsFile));
    // The server's password comes from ~/.pgpass or PGPASSWORD, read by the client library.
    db.open();
    // Anything other than history is taken to be certificate, since callers check IsHistoryCommand
    // first.
    if (invocation.words.value(0) == u"history")
        return history(invocation, report, db);
    return certificate(invocation, report, db);
}
