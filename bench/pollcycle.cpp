// SPDX-License-Identifier: GPL-3.0-or-later
#include "pollcycle.h"

#include "link/registers.h"

namespace {

// Each read is counted by its Modbus RTU frame sizes: the 8-byte request (address, function, start
// and count of two bytes each, CRC), and a reply with 5 bytes of address, function, byte count and
// CRC besides its two bytes per register.
constexpr unsigned RequestBytes = 8;
constexpr unsigned ReplyBytesBesideData = 5;
// Every character is counted at 11 bits, whatever parity and stop bits the line really uses.
constexpr double BitsPerCharacter = 11.0;
constexpr uint32_t ResponseTimeoutUs = 500'000;

} // namespace

const std::array<RegisterRead, 3> PollCycleReads { {
    { RegModuleFlags, StatusBlockCount },
    { RegModemState, 1 },
    { RegSlaveStatus, 1 },
} };

double pollCycleWireSeconds(unsigned baud)
{
    unsigned bytes = 0;
    for (const RegisterRead &read : PollCycleReads)
        bytes += RequestBytes + ReplyBytesBesideData + 2u * read.count;
    // Each one-register read comes to 8 + 5 + 2 = 15 bytes. Two of them, 30 bytes, take 330 bits,
    // which is about 17.2 ms at 19200 baud; the status block's read adds 13 + 2 * StatusBlockCount
    // bytes.
    return bytes * BitsPerCharacter / baud;
}

RawPollCycle RawPollCycle::overRtu(const std::string &device, int baud, int station)
{
    // No parity: a pty has none to give.
    return { modbus_new_rtu(device.c_str(), baud, 'N', 8, 1), station };
}

RawPollCycle RawPollCycle::overTcp(const std::string &host, int port, int station)
{
    return { modbus_new_tcp(host.c_str(), port), station };
}

RawPollCycle::RawPollCycle(modbus_t *context, int station)
    : line(context)
{
    // A context that could not be made stays null, and isOpen() then reports false.
    if (!line)
        return;
    // A failed connect frees the context here, so that the destructor, seeing null, frees nothing
    // a second time.
    if (modbus_connect(line) != 0) {
        modbus_free(line);
        line = nullptr;
        return;
    }
    modbus_set_slave(line, station);
    // 0 s plus 500,000 µs gives a half-second wait for each reply.
    modbus_set_response_timeout(line, 0, ResponseTimeoutUs);
}

RawPollCycle::~RawPollCycle()
{
    if (!line)
        return;
    modbus_close(line);
    modbus_free(line);
}

bool RawPollCycle::operator()()
{
    // The buffer is sized for the largest read, the status block, and reused by the one-register
    // reads; the values themselves are never looked at.
    uint16_t values[StatusBlockCount];
    for (const RegisterRead &read : PollCycleReads) {
        // modbus_read_registers returns the count read or -1, so anything other than the full
        // count ends the cycle.
        if (modbus_read_registers(line, read.first, read.count, values) != read.count)
            return false;
    }
    return true;
}
