#include "cli/watch.h"

#include "cli/failure.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/statusview.h"
#include "link/commerror.h"
#include "link/hartio.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

#include <csignal>
#include <limits>

namespace {
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int)
{
    stopRequested = 1;
}

// A signal is looked at between polls and at least this often while waiting for the next one.
constexpr qint64 SignalCheckMs = 50;

// Waits until `deadline` on `clock`, in short steps so that a signal ends the wait soon.
void waitUntil(const QElapsedTimer &clock, qint64 deadline)
{
    for (qint64 left = deadline - clock.elapsed(); left > 0 && !stopRequested;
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

class CsvFile
{
public:
    explicit CsvFile(const QString &name)
        : m_file(name)
    {
        if (name.isEmpty())
            return;
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            throw FileError(
                QStringLiteral("Не удалось открыть %1: %2").arg(name, m_file.errorString()));
        if (m_file.size() == 0)
            write("time,current_ua,data_flags,module_flags,modem_state,slave_mask");
    }

    void write(const QByteArray &line)
    {
        if (!m_file.isOpen())
            return;
        if (m_file.write(line + '\n') < 0 || !m_file.flush())
            throw FileError(QStringLiteral("Не удалось записать %1: %2")
                                .arg(m_file.fileName(), m_file.errorString()));
    }

private:
    QFile m_file;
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

    stopRequested = 0;
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    ExitCode last = ExitCode::Success;
    QElapsedTimer clock;
    clock.start();
    for (qint64 poll = 0; !stopRequested && (count == 0 || poll < count); ++poll) {
        if (poll > 0)
            waitUntil(clock, poll * period);
        if (stopRequested)
            break;
        const QString time = platform::Now().toString(Qt::ISODateWithMs);
        try {
            ReadModuleStatus();
            ReadHartModemStatus();
        } catch (const ECommError &error) {
            last = report.error(LinkFailureCode(), error.message());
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
                          { QStringLiteral("current_ua"), m.currentValue },
                          { QStringLiteral("data_flags"), m.dataFlags },
                          { QStringLiteral("module_flags"), m.moduleFlags },
                          { QStringLiteral("modem_state"), m.modemState },
                          { QStringLiteral("modem_state_text"), modem },
                          { QStringLiteral("slave_mask"), m.slaveStatus },
                      });
        csv.write(QStringLiteral("%1,%2,%3,%4,%5,%6")
                      .arg(time)
                      .arg(m.currentValue)
                      .arg(m.dataFlags)
                      .arg(m.moduleFlags)
                      .arg(m.modemState)
                      .arg(m.slaveStatus)
                      .toUtf8());
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return stopRequested ? ExitCode::Success : last;
}
