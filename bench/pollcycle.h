// SPDX-License-Identifier: GPL-3.0-or-later
// The three reads of the main window's poll cycle, done by bare libmodbus on an RTU line or over
// Modbus TCP, and the time they take on an RTU line.
#pragma once

#include <array>
#include <cstdint>
#include <modbus.h>
#include <string>

struct RegisterRead
{
    uint16_t first;
    uint16_t count;
};

// The module status block, then the HART modem's state and its slave mask, one read each,
// in the order the window reads them.
extern const std::array<RegisterRead, 3> PollCycleReads;

// Seconds the frames of one poll cycle spend on the line at `baud`: an 8-byte request and a
// reply of 5 + 2 * count bytes per read, 11 bits per character, nothing between frames. This
// is the delay vk280-sim --baud-timing puts between a request and its reply.
double pollCycleWireSeconds(unsigned baud);

// The poll cycle's reads through libmodbus alone, on a connection of its own to the same module.
class RawPollCycle
{
public:
    // On the serial device `device` at `baud`, without parity.
    static RawPollCycle overRtu(const std::string &device, int baud, int station);
    // To the Modbus TCP server at `host`:`port`, the station as the unit id.
    static RawPollCycle overTcp(const std::string &host, int port, int station);
    ~RawPollCycle();
    RawPollCycle(const RawPollCycle &) = delete;
    RawPollCycle &operator=(const RawPollCycle &) = delete;

    bool isOpen() const { return line != nullptr; }
    // One cycle; false as soon as a read fails.
    bool operator()();

private:
    // Connects `context` (taking it over) and sets the station and the time-out.
    RawPollCycle(modbus_t *context, int station);

    modbus_t *line = nullptr;
};
