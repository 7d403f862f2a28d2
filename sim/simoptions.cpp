// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/simoptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace sim {

namespace {

// The whole text must be a number within [min, max]; a sign, a leading space, trailing text or an
// out-of-range value gives nothing.
std::optional<unsigned> wholeNumber(std::string_view text, unsigned min, unsigned max)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size() || value < min
        || value > max)
        return std::nullopt;
    return value;
}

// Any finite, non-negative number, 0 included; from_chars also parses inf and nan, which isfinite
// then refuses.
std::optional<double> milliampere(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size()
        || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// N, N:BAUD or N:BAUD:PARITY; BAUD must be one register 258 can hold (24..1152 hundreds).
std::optional<StationOption> stationOption(std::string_view text)
{
    // Returns the text up to the next colon and removes it and the colon from `text`; after the
    // last field `text` is empty.
    const auto field = [&text]() {
        const size_t colon = text.find(':');
        const std::string_view head = text.substr(0, colon);
        text = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
        return head;
    };
    // Whether another field follows is judged before a field is taken, so "5:" goes on to an empty
    // baud field and is refused.
    const bool hasBaud = text.find(':') != std::string_view::npos;
    StationOption option;
    const auto station = wholeNumber(field(), 1, 247);
    if (!station)
        return std::nullopt;
    option.station = *station;
    if (!hasBaud)
        return option;
    const bool hasParity = text.find(':') != std::string_view::npos;
    option.baud = wholeNumber(field(), 2400, 115200);
    // For example 9600 passes, while 9650 fails the hundreds check and 1200 the range.
    if (!option.baud || *option.baud % 100 != 0)
        return std::nullopt;
    if (!hasParity)
        return option;
    static constexpr std::string_view parities[] = { "none", "odd", "even" };
    const std::string_view parity = field();
    const auto found = std::find(std::begin(parities), std::end(parities), parity);
    // Text left after the parity, a fourth field, is refused; "7:19200:even" gives station 7, baud
    // 19200 and parity 2, its index in `parities`.
    if (found == std::end(parities) || !text.empty())
        return std::nullopt;
    option.parity = uint8_t(found - std::begin(parities));
    return option;
}

} // namespace

std::optional<SimOptions> parseOptions(const std::vector<std::string_view> &args,
                                       std::string &error)
{
    SimOptions options;
    // Arguments come in name-value pairs, so a value is never read as a name.
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string_view name = args[i];
        // Help wins at once: later arguments are not checked and no link or port is required.
        if (name == "--help" || name == "-h") {
            options.help = true;
            return options;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + std::string(name);
            return std::nullopt;
        }
        const std::string_view value = args[i + 1];
        bool valid = true;
        if (name == "--link") {
            options.link = value;
        } else if (name == "--tcp" || name == "--rtu-tcp") {
            const auto port = wholeNumber(value, 0, 65535);
            valid = port.has_value();
            (name == "--tcp" ? options.tcpPort : options.rtuTcpPort) = uint16_t(port.value_or(0));
        } else if (name == "--station") {
            const auto station = stationOption(value);
            // The same station given twice is refused as a bad value.
            valid = station
                && std::none_of(options.stations.begin(), options.stations.end(),
                                [&](const StationOption &other) {
                                    return other.station == station->station;
                                });
            if (valid)
                options.stations.push_back(*station);
        } else if (name == "--log") {
            options.log = value;
        } else if (name == "--control") {
            options.control = value;
        } else if (name == "--state") {
            options.state = value;
        } else if (name == "--input-ma") {
            options.inputMa = milliampere(value);
            valid = options.inputMa.has_value();
        } else if (name == "--baud-timing") {
            const auto baud = wholeNumber(value, 1, 10000000);
            valid = baud.has_value();
            options.baudTiming = baud.value_or(0);
        } else {
            error = "unknown option " + std::string(name);
            return std::nullopt;
        }
        // An empty value is refused for every option, --link and --log included.
        if (!valid || value.empty()) {
            error = "bad value for " + std::string(name) + ": " + std::string(value);
            return std::nullopt;
        }
    }
    // A port of 0 still counts here, since tcpPort and rtuTcpPort are set whenever their option is
    // given.
    if (options.link.empty() && !options.tcpPort && !options.rtuTcpPort) {
        error = "--link PATH, --tcp PORT or --rtu-tcp PORT is required";
        return std::nullopt;
    }
    return options;
}

} // namespace sim
