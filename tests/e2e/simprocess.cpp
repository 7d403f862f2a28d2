// SPDX-License-Identifier: GPL-3.0-or-later
#include "simprocess.h"

#include "controlsocket.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

// One budget used twice: waitForStarted gets it whole, then a single deadline of the same length
// covers the pty line, every gateway line and the control socket check together.
constexpr int startTimeoutMs = 10000;
// Waited once after SIGTERM and again after SIGKILL, so stop() can block for up to twice this.
constexpr int stopTimeoutMs = 3000;

} // namespace

// The three paths depend only on workDir, so every restart reuses the same link, socket and log.
SimProcess::SimProcess(const QString &workDir)
    : m_linkPath(QDir(workDir).filePath("vk280.pty"))
    , m_controlPath(QDir(workDir).filePath("control.sock"))
    , m_logPath(QDir(workDir).filePath("sim.log"))
{
    m_process.setProgram(VK280_SIM_PATH);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
}

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(const QStringList &extraArguments)
{
    // Ends any sim left from an earlier start before its state is cleared and a new one launched.
    stop();
    m_error.clear();
    m_ptyPath.clear();
    // Kept so restart() can repeat the same arguments.
    m_extraArguments = extraArguments;
    QStringList arguments { "--link", m_linkPath, "--control", m_controlPath };
    if (m_logging)
        arguments << "--log" << m_logPath;
    m_process.setArguments(arguments + extraArguments);
    m_process.start();
    if (!m_process.waitForStarted(startTimeoutMs)) {
        m_error = "vk280-sim did not start: " + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(startTimeoutMs);
    // waitForReadyRead returns false on timeout or when the process ends, which leaves the loop
    // without a full line.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(int(deadline.remainingTime())))
        ;
    if (!m_process.canReadLine()) {
        m_error = "vk280-sim printed no pty: "
            + QString::fromLocal8Bit(m_process.readAllStandardError());
        stop();
        return false;
    }
    // The sim's first stdout line is its pty path.
    m_ptyPath = QString::fromLocal8Bit(m_process.readLine().trimmed());
    m_networkNames.clear();
    // Only exact flag words count: {"--tcp", A, "--rtu-tcp", B} gives 2, so two more lines are
    // read, one name per gateway.
    const auto gateways = extraArguments.count(QStringLiteral("--tcp"))
        + extraArguments.count(QStringLiteral("--rtu-tcp"));
    while (m_networkNames.size() < gateways) {
        while (!m_process.canReadLine()
               && m_process.waitForReadyRead(int(deadline.remainingTime())))
            ;
        if (!m_process.canReadLine()) {
            m_error = "vk280-sim printed no gateway";
            stop();
            return false;
        }
        m_networkNames.append(QString::fromLocal8Bit(m_process.readLine().trimmed()));
    }
    // The socket may come up just after the pty line.
    while (!deadline.hasExpired()) {
        // Ready only when the link exists and the socket answers a real command.
        if (QFile::exists(m_linkPath) && sendControlCommand(m_controlPath, "get 1024"))
            return true;
        QThread::msleep(5);
    }
    m_error = "vk280-sim control socket does not answer";
    stop();
    return false;
}

std::optional<int> SimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return std::nullopt;
    m_process.terminate();
    // An exit code only when the sim ended on SIGTERM within the wait; a crash or a timeout falls
    // through to kill.
    if (m_process.waitForFinished(stopTimeoutMs) && m_process.exitStatus() == QProcess::NormalExit)
        return m_process.exitCode();
    m_process.kill();
    m_process.waitForFinished(stopTimeoutMs);
    return std::nullopt;
}

bool SimProcess::restart()
{
    return start(m_extraArguments);
}

bool SimProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString SimProcess::control(const QString &command) const
{
    // sendControlCommand gives nothing when the socket does not answer; that case becomes a fixed
    // error line.
    return sendControlCommand(m_controlPath, command)
        .value_or(QStringLiteral("error: the control socket does not answer"));
}

QStringList SimProcess::logLines() const
{
    QFile log(m_logPath);
    // Empty when there is no log, as with logging off.
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList SimProcess::transactions(qsizetype from) const
{
    // Captures 1 fn, 2 first, 3 count, 4 result, 5 exception number, 6 values; lines without this
    // shape are skipped.
    static const QRegularExpression line(
        QStringLiteral("fn=(\\d+) first=(\\d+) count=(\\d+) result=(ok|none|exception:(\\d+))(?: "
                       "values=(\\S+))?"));
    QStringList result;
    const QStringList lines = logLines();
    for (qsizetype i = from; i < lines.size(); ++i) {
        const auto match = line.match(lines[i]);
        if (!match.hasMatch())
            continue;
        // Only fn 16 counts as a write; e.g. "fn=16 first=272 count=3 result=none values=200,1,2"
        // becomes "W272x3=200,1,2-".
        const bool write = match.captured(1) == QLatin1String("16");
        QString word = (write ? u'W' : u'R') + match.captured(2) + u'x' + match.captured(3);
        if (write)
            word += u'=' + match.captured(6);
        if (match.captured(4) == QLatin1String("none"))
            word += u'-';
        else if (!match.captured(5).isEmpty())
            word += u'!' + match.captured(5);
        result.append(word);
    }
    return result;
}
