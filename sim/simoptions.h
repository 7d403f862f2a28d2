// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of vk280-sim:
//   vk280-sim [--link PATH] [--tcp PORT] [--rtu-tcp PORT] [--station N[:BAUD[:PARITY]]]...
//             [--log FILE] [--control SOCKET] [--state FILE] [--input-ma X] [--baud-timing BAUD]
// At least one of --link, --tcp and --rtu-tcp. --tcp serves the same modules over Modbus TCP
// and --rtu-tcp as RTU frames over TCP, both on 127.0.0.1 only; PORT 0 lets the system pick a
// free port.
// Each --station puts one module on the line (the first one given is the module the control
// socket, --state and --input-ma reach); without any there is one, at station 1 or that of
// --state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One module on the line. A speed given here goes to its register 258 and makes it listen at
// its own speed only; a module without one answers at any speed of the line. A parity goes to
// register 259 (a pty carries no parity, so it cannot keep a module from answering).
struct StationOption
{
    unsigned station = 1;
    std::optional<unsigned> baud;
    std::optional<uint8_t> parity; // 0 none, 1 odd, 2 even
};

struct SimOptions
{
    std::string link;
    std::optional<uint16_t> tcpPort;
    std::optional<uint16_t> rtuTcpPort;
    std::vector<StationOption> stations;
    std::string log;
    std::string control;
    std::string state;
    std::optional<double> inputMa;
    unsigned baudTiming = 0;
    bool help = false; // --help or -h: print Help and serve nothing
};

inline constexpr const char *Usage
    = "usage: vk280-sim [--link PATH] [--tcp PORT] [--rtu-tcp PORT]\n"
      "                 [--station N[:BAUD[:none|odd|even]]]...\n"
      "                 [--log FILE] [--control SOCKET] [--state FILE] [--input-ma X]\n"
      "                 [--baud-timing BAUD]\n"
      "Prints the pty's path (--link), then tcp:127.0.0.1:PORT (--tcp) and\n"
      "rtu-tcp:127.0.0.1:PORT (--rtu-tcp), one a line, as the tool's port names.\n";

inline constexpr const char *Help
    = "vk280-sim: virtual VK (7)280 modules answering Modbus RTU on a pseudo-terminal and, as a\n"
      "network gateway would, over TCP on 127.0.0.1. Needs at least one of --link, --tcp and\n"
      "--rtu-tcp; serves until SIGINT or SIGTERM.\n"
      "\n"
      "  --link PATH          symlink to a new pty, for the master to open\n"
      "  --tcp PORT           serve Modbus TCP on 127.0.0.1:PORT (0: a free port); the unit\n"
      "                       id picks the module by its station\n"
      "  --rtu-tcp PORT       serve RTU frames over TCP on 127.0.0.1:PORT (0: a free port)\n"
      "  --station N[:BAUD[:none|odd|even]]\n"
      "                       one module at station N, 1..247 (repeatable); with BAUD it\n"
      "                       answers on the pty only at that speed\n"
      "  --log FILE           one line per transaction served\n"
      "  --control SOCKET     UNIX socket taking fault and input commands, one per line\n"
      "  --state FILE         the first module's EEPROM, loaded at start, saved on change\n"
      "  --input-ma X         the first module's input current in mA (12 by default)\n"
      "  --baud-timing BAUD   hold each reply on the pty for its wire time at BAUD\n"
      "  -h, --help           this text\n"
      "\n"
      "See vk280-sim(1).\n";

// Nothing, with `error` set, when the arguments (without the program name) are not usable.
std::optional<SimOptions> parseOptions(const std::vector<std::string_view> &args,
                                       std::string &error);

} // namespace sim
