// SPDX-License-Identifier: GPL-3.0-or-later
#include "bareexchange.h"

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The limit applies to each wait for more bytes, not to the whole reply.
constexpr int replyTimeoutMs = 1000;

// This is the Modbus RTU CRC-16: start at 0xFFFF, reflected polynomial 0xA001. Its low byte is
// sent first.
uint16_t crc16(const uint8_t *bytes, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// Bytes are read until `length` arrive. Because each poll restarts the one-second wait, a reply
// that trickles in may take longer in total. It fails on a time-out, a poll error, end of file or
// a read error.
bool readExactly(int fd, uint8_t *into, size_t length)
{
    size_t received = 0;
    pollfd waiting { fd, POLLIN, 0 };
    while (received < length) {
        if (poll(&waiting, 1, replyTimeoutMs) <= 0)
            return false;
        const ssize_t n = read(fd, into + received, length - received);
        if (n <= 0)
            return false;
        received += size_t(n);
    }
    return true;
}

// This owns the descriptor, and copies are deleted so it is closed once. fd is -1 when open fails,
// and the destructor then skips the close.
class Device
{
public:
    explicit Device(const std::string &path)
        : fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    { }
    ~Device()
    {
        if (fd >= 0)
            close(fd);
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;
    const int fd;
};

} // namespace

std::optional<double> bareExchangeMicroseconds(const std::string &path, int station, int first,
                                               int count, int exchanges)
{
    Device device(path);
    termios settings {};
    if (device.fd < 0 || tcgetattr(device.fd, &settings) != 0)
        return std::nullopt;
    // Raw mode keeps the line discipline from translating or holding back bytes. The speed is left
    // as the device already has it.
    cfmakeraw(&settings);
    if (tcsetattr(device.fd, TCSANOW, &settings) != 0)
        return std::nullopt;
    // Bytes left over from earlier use are dropped, so they cannot be read as part of the first
    // reply.
    tcflush(device.fd, TCIOFLUSH);

    // This is function 3, a read of holding registers. Station 1, first 1024, count 3 gives 01 03
    // 04 00 00 03, and bytes 6 and 7 take the CRC.
    uint8_t request[8]
        = { uint8_t(station), 3, uint8_t(first >> 8), uint8_t(first), uint8_t(count >> 8),
            uint8_t(count) };
    const uint16_t crc = crc16(request, 6);
    request[6] = uint8_t(crc);
    request[7] = uint8_t(crc >> 8);
    // The reply holds address, function, byte count, 2·count data bytes and the CRC, i.e. 5 +
    // 2·count bytes, 11 for three registers. Only its length is waited for; its content is not
    // checked.
    std::vector<uint8_t> reply(size_t(5 + 2 * count));

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < exchanges; ++i) {
        if (write(device.fd, request, sizeof request) != ssize_t(sizeof request)
            || !readExactly(device.fd, reply.data(), reply.size()))
            return std::nullopt;
    }
    const std::chrono::duration<double, std::micro> elapsed
        = std::chrono::steady_clock::now() - start;
    // For example, 2000 exchanges in one second give 500 µs each.
    return elapsed.count() / exchanges;
}
