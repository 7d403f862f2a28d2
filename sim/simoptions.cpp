#include "sim/simoptions.h"

#include <charconv>
#include <cmath>

namespace sim {

namespace {

std::optional<unsigned> wholeNumber(std::string_view text, unsigned min, unsigned max)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size() || value < min
        || value > max)
        return std::nullopt;
    return value;
}

std::optional<double> milliampere(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size()
        || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<SimOptions> parseOptions(const std::vector<std::string_view> &args,
                                       std::string &error)
{
    SimOptions options;
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string_view name = args[i];
        if (i + 1 >= args.size()) {
            error = "missing value after " + std::string(name);
            return std::nullopt;
        }
        const std::string_view value = args[i + 1];
        bool valid = true;
        if (name == "--link") {
            options.link = value;
        } else if (name == "--station") {
            options.station = wholeNumber(value, 1, 247);
            valid = options.station.has_value();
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
        if (!valid || value.empty()) {
            error = "bad value for " + std::string(name) + ": " + std::string(value);
            return std::nullopt;
        }
    }
    if (options.link.empty()) {
        error = "--link PATH is required";
        return std::nullopt;
    }
    return options;
}

} // namespace sim
