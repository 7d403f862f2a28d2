// SPDX-License-Identifier: GPL-3.0-or-later
#include "ptyclient.h"

#include "sim/rtuframe.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Computes sim::rtu::crc16 over the whole frame and appends it low byte first. For example, a CRC
// of 0x1234 is appended as 0x34 then 0x12.
QByteArray withCrc(const QByteArray &frame)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(frame.constData());
    const uint16_t crc = sim::rtu::crc16({ bytes, size_t(frame.size()) });
    QByteArray result = frame;
    result.append(char(crc & 0xFF));
    result.append(char(crc >> 8));
    return result;
}

// The pty is opened non-blocking, so neither open() nor a later read can hang the test. If open()
// fails, m_fd stays negative and isOpen() is false.
PtyClient::PtyClient(const QString &path)
    : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    termios raw {};
    tcgetattr(m_fd, &raw);
    // Raw mode turns off echo, line editing and character translation, so binary frame bytes pass
    // through unchanged.
    cfmakeraw(&raw);
    tcsetattr(m_fd, TCSANOW, &raw);
    // Drops any bytes queued before this client opened, so receive() sees only replies to its own
    // requests.
    tcflush(m_fd, TCIOFLUSH);
}

// `code` is a termios speed constant such as B19200, not a number of baud. The result is false if
// any of the three termios steps fails.
bool PtyClient::setSpeed(speed_t code)
{
    termios settings {};
    return tcgetattr(m_fd, &settings) == 0 && cfsetspeed(&settings, code) == 0
        && tcsetattr(m_fd, TCSANOW, &settings) == 0;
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

bool PtyClient::sendRaw(const QByteArray &bytes)
{
    constexpr int fullTimeoutMs = 5000;
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent));
        // On the non-blocking descriptor a full pty gives EAGAIN. The loop waits up to 5 s for
        // room and then retries the same remainder.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd entry { m_fd, POLLOUT, 0 };
            if (poll(&entry, 1, fullTimeoutMs) <= 0)
                return false;
            continue;
        }
        // Any other error, or a write that takes no bytes, gives up and returns false.
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QByteArray PtyClient::receive(int length, int timeoutMs)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    // Reads in chunks of up to 256 bytes, so the result can hold more than `length` bytes if more
    // arrived together. A poll time-out or error ends the loop with whatever has arrived; the
    // remaining time shrinks on each pass.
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
