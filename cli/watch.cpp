#include "cli/watch.h"

#include "cli/failure.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/statusview.h"
#include "cli/stopsignal.h"
#include "link/commerror.h"
#include "link/hartio.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "platform/clock.h"
#include "platform/linefile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>

#include <limits>

namespace {
// A signal is looked at between polls and at least this often while waiting for the next one.
constexpr qint64 SignalCheckMs = 50;

// Waits until `deadline` on `clock`, in short steps so that a signal ends the wait soon.
void waitUntil(const QElapsedTimer &clock, qint64 deadline)
{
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
    return set.isEmpty() ? QStringLiteral("нет") : set.join(QStringLiteral(", "));
}

// The CSV of the polls: the window recorder's columns by their English names, the link state
// last, as the recorder has it (1 for a poll that was answered, 0 with empty values for one
// that was not).
class CsvFile
{
public:
    explicit CsvFile(const QString &name)
    {
        if (name.isEmpty())
            return;
        if (!m_file.open(name, platform::LineFile::Mode::Append))
            throw FileError(
                QStringLiteral("Не удалось открыть %1: %2").arg(name, m_file.errorString()));
        if (m_file.size() <= 0)
            write("time,current_ua,data_flags,module_flags,modem_state,slave_mask,link");
    }

    void write(const QByteArray &line)
    {
        if (!m_file.isOpen())
            return;
        if (!m_file.write(line + '\n'))
            throw FileError(QStringLiteral("Не удалось записать %1: %2")
                                .arg(m_file.path(), m_file.errorString()));
    }

private:
    platform::LineFile m_file;
};
} // namespace

ExitCode Watch(const Invocation &invocation, const Report &report, const Connect &connect)
{
    if (invocation.words.size() != 1)
        throw UsageError(QStringLiteral("Команда «watch» не принимает аргументов; см. --help"));
    CheckCommandOptions(
        invocation, { QStringLiteral("period"), QStringLiteral("csv"), QStringLiteral("count") },
        { QStringLiteral("period") });
    const qint64 period = ParseNumber(QStringLiteral("--period"),
                                      invocation.commandOptions.value(QStringLiteral("period")), 1,
                                      std::numeric_limits<qint32>::max());
    const qint64 count = invocation.commandOptions.contains(QStringLiteral("count"))
        ? ParseNumber(QStringLiteral("--count"),
                      invocation.commandOptions.value(QStringLiteral("count")), 1,
                      std::numeric_limits<qint32>::max())
        : 0;
    CsvFile csv(invocation.commandOptions.value(QStringLiteral("csv")));
    connect(true);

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
        if (StopSignals::requested())
            break;
        lastStart = clock.elapsed();
        const QString time = platform::Now().toString(Qt::ISODateWithMs);
        try {
            ReadModuleStatus();
            ReadHartModemStatus();
        } catch (const ECommError &error) {
            last = report.error(LinkFailureCode(), error.message());
            report.result({ QStringLiteral("%1  Связь 0").arg(time) },
                          { { QStringLiteral("time"), time }, { QStringLiteral("link"), 0 } });
            csv.write(QStringLiteral("%1,,,,,,0").arg(time).toUtf8());
            continue;
        }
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
        csv.write(QStringLiteral("%1,%2,%3,%4,%5,%6,1")
                      .arg(time)
                      .arg(m.currentValue)
                      .arg(m.dataFlags)
                      .arg(m.moduleFlags)
                      .arg(m.modemState)
                      .arg(m.slaveStatus)
                      .toUtf8());
    }
    return StopSignals::requested() ? ExitCode::Success : last;
}
