// The command line of vk280-sim:
//   vk280-sim --link PATH [--station N] [--log FILE] [--control SOCKET] [--state FILE]
//             [--input-ma X] [--baud-timing BAUD]
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct SimOptions
{
    std::string link;
    std::optional<unsigned> station;
    std::string log;
    std::string control;
    std::string state;
    std::optional<double> inputMa;
    unsigned baudTiming = 0;
};

inline constexpr const char *Usage
    = "usage: vk280-sim --link PATH [--station N] [--log FILE] [--control SOCKET]\n"
      "                 [--state FILE] [--input-ma X] [--baud-timing BAUD]\n";

// Nothing, with `error` set, when the arguments (without the program name) are not usable.
std::optional<SimOptions> parseOptions(const std::vector<std::string_view> &args,
                                       std::string &error);

} // namespace sim
