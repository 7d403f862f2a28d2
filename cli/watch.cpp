// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/watch.h"

#include "cli/failure.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/statusview.h"
#include "cli/stopsignal.h"
#include "common/csvdialect.h"
#include "link/commerror.h"
#include "link/hartio.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "platform/clock.h"
#include "platform/linefile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

#include <limits>

namespace {
// A signal is looked at between polls and at least this often while waiting for the next one.
constexpr qint64 SignalCheckMs = 50;

// Waits until `deadline` on `clock`, in short steps so that a signal ends the wait soon.
void waitUntil(const QElapsedTimer &clock, qint64 deadline)
{
    // Sleeps at most SignalCheckMs at a time: with 70 ms left it sleeps 50 ms, then 20 ms. A
    // deadline already past returns at once.
    for (qint64 left = deadline - clock.elapsed(); left > 0 && !StopSignals::requested();
         left = deadline - clock.elapsed())
        platform::Sleep(unsigned(std::min(left, SignalCheckMs)));
}

QString flagsText()
{
    QStringList set;
    for (const StatusFlagView &flag : StatusFlags())
        if (flag.set)
            set << flag.label;
    // Gives "нет" when no flag is set; otherwise the set labels are joined by ", " in StatusFlags
    // order.
    return set.isEmpty() ? QStringLiteral("нет") : set.join(QStringLiteral(", "));
}

// The CSV of the polls: the columns of the main window's values, the link state last, as the
// recorder has it (1 for a poll that was answered, 0 with empty values for one that was not).
// A file that is there already goes on in its own dialect or not at all: lines of another
// dialect under its header would read as garbage.
class CsvFile
{
public:
    CsvFile(const QString &name, const CsvDialect &dialect)
        : m_dialect(dialect)
    {
        // An empty name means no CSV: m_file stays closed and write() ignores every line.
        if (name.isEmpty())
            return;
        if (!m_file.open(name, platform::LineFile::Mode::Append))
            throw FileError(
                QStringLiteral("Не удалось открыть %1: %2").arg(name, m_file.errorString()));
        // The header includes whatever m_dialect.fileStart() puts before it, so the comparison
        // with an existing file's first line covers that too.
        const QByteArray header = m_dialect.fileStart() + headerText().toUtf8();
        // A file with no bytes gets the header. A file with content is checked instead, and new
        // lines are appended after what it holds.
        if (m_file.size() <= 0) {
            write(header);
            return;
        }
        QFile existing(name);
        // Only the first line is compared, trimmed of surrounding whitespace. If the file cannot
        // be reopened for reading, no check is made and appending goes on.
        if (existing.open(QIODevice::ReadOnly) && existing.readLine().trimmed() != header)
            throw FileError(
                QStringLiteral("Файл %1 начинается не с заголовка этого формата CSV; выберите "
                               "другой файл или --csv-dialect")
                    .arg(name));
    }

    void poll(const QString &time, const TModuleImage *m)
    {
        // Seven fields every time, so a failed poll (m null) keeps the columns aligned: the time,
        // five empty values, then link 0.
        QStringList fields { time };
        if (m)
            fields << QString::number(m->currentValue) << QString::number(m->dataFlags)
                   << QString::number(m->moduleFlags) << QString::number(m->modemState)
                   << QString::number(m->slaveStatus) << QStringLiteral("1");
        else
            fields << QString() << QString() << QString() << QString() << QString()
                   << QStringLiteral("0");
        write(m_dialect.join(fields).toUtf8());
    }

private:
    QString headerText() const
    {
        return m_dialect.header(
            { QStringLiteral("Время"), QStringLiteral("Ток, мкА"), QStringLiteral("Флаги данных"),
              QStringLiteral("Флаги модуля"), QStringLiteral("Состояние HART-модема"),
              QStringLiteral("Подчиненные устройства"), QStringLiteral("Связь") },
            { QStringLiteral("time"), QStringLiteral("current_ua"), QStringLiteral("data_flags"),
              QStringLiteral("module_flags"), QStringLiteral("modem_state"),
              QStringLiteral("slave_mask"), QStringLiteral("link") });
    }

    void write(const QByteArray &line)
    {
        // With no --csv this returns without writing. A failed write throws FileError out of poll,
        // which ends Watch.
        if (!m_file.isOpen())
            return;
        if (!m_file.write(line + '\n'))
            throw FileError(QStringLiteral("Не удалось записать %1: %2")
                                .arg(m_file.path(), m_file.errorString()));
    }

    CsvDialect m_dialect;
    platform::LineFile m_file;
};

CsvDialect chosenDialect(const Invocation &invocation)
{
    // Without --csv-dialect the dialect is ToolCsvDialect(). A name that CsvDialectNamed does not
    // know raises UsageError.
    const QString key = QStringLiteral("csv-dialect");
    if (!invocation.commandOptions.contains(key))
        return ToolCsvDialect();
    const QString name = invocation.commandOptions.value(key);
    if (const auto dialect = CsvDialectNamed(name))
        return *dialect;
    throw UsageError(
        QStringLiteral("--csv-dialect: ожидается spreadsheet или rfc4180, получено «%1»")
            .arg(name));
}
} // namespace

ExitCode Watch(const Invocation &invocation, const Report &report, const Connect &connect)
{
    // The words must be just "watch" itself, so "watch 5" is a usage error.
    if (invocation.words.size() != 1)
        throw UsageError(QStringLiteral("Команда «watch» не принимает аргументов; см. --help"));
    CheckCommandOptions(invocation,
                        { QStringLiteral("period"), QStringLiteral("csv"),
                          QStringLiteral("csv-dialect"), QStringLiteral("count") },
                        { QStringLiteral("period") });
    const qint64 period = ParseNumber(QStringLiteral("--period"),
                                      invocation.commandOptions.value(QStringLiteral("period")), 1,
                                      std::numeric_limits<qint32>::max());
    // Zero stands for no --count; the loop below then runs until a signal.
    const qint64 count = invocation.commandOptions.contains(QStringLiteral("count"))
        ? ParseNumber(QStringLiteral("--count"),
                      invocation.commandOptions.value(QStringLiteral("count")), 1,
                      std::numeric_limits<qint32>::max())
        : 0;
    // The CSV file and dialect are settled before connect(true), so a bad dialect name or a
    // mismatched file fails before any polling.
    CsvFile csv(invocation.commandOptions.value(QStringLiteral("csv")), chosenDialect(invocation));
    connect(true);

    // The handlers are installed only after connecting, so a signal during connect(true) still
    // gets the default handling.
    const StopSignals stop;
    ExitCode last = ExitCode::Success;
    QElapsedTimer clock;
    clock.start();
    qint64 lastStart = 0;
    for (qint64 poll = 0; !StopSignals::requested() && (count == 0 || poll < count); ++poll) {
        // One period after the last poll began, or at once when that poll took longer: polls
        // missed while the link was failing are not made up in a burst.
        if (poll > 0)
            waitUntil(clock, lastStart + period);
        // A signal that ended the wait stops the loop before another poll is made.
        if (StopSignals::requested())
            break;
        // The period runs from start to start. With --period 1000, a poll taking 200 ms is
        // followed by an 800 ms wait, and one taking 1300 ms is followed at once.
        lastStart = clock.elapsed();
        // The time is taken before the reads, so it marks when the poll began.
        const QString time = CsvLocalTime(platform::Now(), true);
        // Only ECommError is absorbed. last keeps the failure code, the poll is shown with link 0,
        // and the loop continues; any other exception leaves Watch.
        try {
            ReadModuleStatus();
            ReadHartModemStatus();
        } catch (const ECommError &error) {
            last = report.error(LinkFailureCode(), error.message());
            report.result({ QStringLiteral("%1  Связь 0").arg(time) },
                          { { QStringLiteral("time"), time }, { QStringLiteral("link"), 0 } });
            csv.poll(time, nullptr);
            continue;
        }
        // A successful poll resets last, so after --count polls only the final poll decides the
        // exit status.
        last = ExitCode::Success;
        const TModuleImage &m = ModuleImage;
        const QString modem = ModemStateText();
        report.result({ QStringLiteral("%1  %2 мкА  флаги: %3  HART: %4  подчиненные: %5")
                            .arg(time)
                            .arg(m.currentValue)
                            .arg(flagsText(), modem)
                            .arg(HexWord(m.slaveStatus)) },
                      {
                          { QStringLiteral("time"), time },
                          { QStringLiteral("link"), 1 },
                          { QStringLiteral("current_ua"), m.currentValue },
                          { QStringLiteral("data_flags"), m.dataFlags },
                          { QStringLiteral("module_flags"), m.moduleFlags },
                          { QStringLiteral("modem_state"), m.modemState },
                          { QStringLiteral("modem_state_text"), modem },
                          { QStringLiteral("slave_mask"), m.slaveStatus },
                      });
        csv.poll(time, &m);
    }
    // A signal always gives Success, even when the last poll failed.
    return StopSignals::requested() ? ExitCode::Success : last;
}
