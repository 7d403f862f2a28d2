/*
 * Runs vk280-sim as a child process, with its link, control socket and log all placed in one
 * working folder. It reaches the child in two ways: raw Modbus RTU bytes through PtyClient on the
 * link, and one-line text commands through the Unix control socket. start() has to return true
 * before the link and the socket exist, so control() and a PtyClient on linkPath() only work after
 * it. stop() ends the child, and the destructor calls it too. withCrc appends the RTU checksum
 * that PtyClient::send adds to every frame.
 */
#include "simrunner.h"

#include "sim/rtuframe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace {

// StartTimeoutMs covers both the first output line and the files appearing. StopTimeoutMs applies
// to each wait in stop() and to each byte of a control answer.
constexpr int StartTimeoutMs = 10000;
constexpr int StopTimeoutMs = 3000;

} // namespace

QByteArray withCrc(const QByteArray &frame)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(frame.constData());
    const uint16_t crc = sim::rtu::crc16({ bytes, size_t(frame.size()) });
    QByteArray result = frame;
    result.append(char(crc & 0xFF));
    result.append(char(crc >> 8));
    return result;
}

SimRunner::SimRunner(const QString &workDir)
    : m_link(QDir(workDir).filePath("module.pty"))
    , m_control(QDir(workDir).filePath("control.sock"))
    , m_log(QDir(workDir).filePath("sim.log"))
{
    // The simulator's path comes from the VK280_SIM_PATH macro.
    m_process.setProgram(VK280_SIM_PATH);
    // canReadLine() and readLine() in start() then read the child's stdout.
    m_process.setReadChannel(QProcess::StandardOutput);
}

SimRunner::~SimRunner()
{
    stop();
}

bool SimRunner::start(const QStringList &extra)
{
    m_process.setArguments(QStringList { "--link", m_link, "--control", m_control, "--log", m_log }
                           + extra);
    m_process.start();
    QDeadlineTimer deadline(StartTimeoutMs);
    // Waits for one whole line on stdout. The same deadline also bounds the file wait below, so
    // start() takes at most 10 s in total.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(int(deadline.remainingTime())))
        ;
    if (!m_process.canReadLine())
        return false;
    m_firstLine = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    // Polls every 2 ms until the socket exists and the link path is a symbolic link; any other
    // kind of file does not count.
    while (!QFileInfo::exists(m_control) || !QFileInfo(m_link).isSymLink()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// Asks the child to stop with terminate() first. An exit code is returned only after a normal
// exit; a crash or a kill gives nullopt.
std::optional<int> SimRunner::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return std::nullopt;
    m_process.terminate();
    if (m_process.waitForFinished(StopTimeoutMs) && m_process.exitStatus() == QProcess::NormalExit)
        return m_process.exitCode();
    m_process.kill();
    m_process.waitForFinished(StopTimeoutMs);
    return std::nullopt;
}

QStringList SimRunner::logLines() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts keeps the trailing newline from adding an empty last entry.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Opens a new connection for every command and sends it with a newline. It then reads one byte at
// a time up to the newline, waiting up to 3 s for each byte. The answer comes back without its
// newline, and is empty if connecting or writing fails or nothing arrives.
QString SimRunner::control(const QString &command) const
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = m_control.toLocal8Bit();
    // Copying at most size-1 bytes keeps the last, zeroed byte as the terminator; a longer path is
    // cut short.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray line = command.toUtf8() + '\n';
        if (::write(fd, line.constData(), size_t(line.size())) == line.size()) {
            char c;
            pollfd entry { fd, POLLIN, 0 };
            while (poll(&entry, 1, StopTimeoutMs) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
                answer.append(c);
        }
    }
    ::close(fd);
    return QString::fromUtf8(answer);
}

PtyClient::PtyClient(const QString &path)
    : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    termios raw {};
    tcgetattr(m_fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_fd, TCSANOW, &raw);
    tcflush(m_fd, TCIOFLUSH);
}

PtyClient::~PtyClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PtyClient::send(const QByteArray &frameWithoutCrc)
{
    sendRaw(withCrc(frameWithoutCrc));
}

// Writes until every byte is out or a write takes none or fails. Since the descriptor is
// non-blocking, a full pty also ends the loop, and nothing tells the caller how much was sent.
void PtyClient::sendRaw(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n <= 0)
            return;
        sent += n;
    }
}

// Reads in chunks of up to 256 bytes until `length` is reached, or until the deadline passes or
// poll fails.
QByteArray PtyClient::receive(int length, int timeoutMs)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < length) {
        pollfd entry { m_fd, POLLIN, 0 };
        if (poll(&entry, 1, int(deadline.remainingTime())) <= 0)
            break;
        char chunk[256];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0)
            bytes.append(chunk, n);
    }
    return bytes;
}
