// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/control.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

namespace sim {

namespace {

// Splits on any run of whitespace. A blank line gives no words.
std::vector<std::string> words(std::string_view line)
{
    std::istringstream stream { std::string(line) };
    std::vector<std::string> result;
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}

// The whole text must be digits, optionally after 0x. A sign, a trailing character, a bare "0x", a
// value past unsigned long or a value above `max` all fail. For example, "0x400" gives 1024.
std::optional<unsigned long> number(const std::string &text, unsigned long max)
{
    std::string_view digits = text;
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    unsigned long value = 0;
    const auto [end, error]
        = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc {} || end != digits.data() + digits.size()
        || value > max)
        return std::nullopt;
    return value;
}

// Only the exact lowercase words are accepted.
std::optional<bool> onOff(const std::string &text)
{
    if (text == "on")
        return true;
    if (text == "off")
        return false;
    return std::nullopt;
}

// Each address 0..15 sets its bit. For example, "0,3,15" gives 1 | 8 | 32768 = 32777. An empty
// item, as in "3,,4", fails; a repeated address sets the same bit again.
std::optional<uint16_t> slaveMask(const std::string &text)
{
    if (text == "none")
        return 0;
    uint16_t mask = 0;
    std::istringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) {
        const auto address = number(item, 15);
        if (!address)
            return std::nullopt;
        mask = uint16_t(mask | (1u << *address));
    }
    return mask;
}

// Accepts a finite, non-negative decimal number. Infinity, NaN and a leading '+' or '-' fail. It
// also parses the gain and the noise.
std::optional<double> milliampere(const std::string &text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size() || !std::isfinite(value)
        || value < 0)
        return std::nullopt;
    return value;
}

// The same as milliampere, but negative values are allowed.
std::optional<double> signedNumber(const std::string &text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// execute compares the answer with this text to decide whether to save.
const std::string Ok = "ok";

} // namespace

Control::Control(VirtualModule &module, Faults &faults)
    : module_(module)
    , faults_(faults)
{ }

std::string Control::execute(std::string_view line)
{
    // The generation is taken before the command. A save follows only when the command answered
    // "ok" and the non-volatile generation moved. A failed save turns the answer into an error,
    // but the command's change stays in place.
    const uint64_t generation = module_.nonVolatileGeneration();
    const std::string answer = run(line);
    if (save_ && answer == Ok && module_.nonVolatileGeneration() != generation) {
        if (const std::string error = save_(); !error.empty())
            return "error: " + error;
    }
    return answer;
}

std::string Control::run(std::string_view line)
{
    const std::vector<std::string> w = words(line);
    if (w.empty())
        return "error: empty command";
    const std::string &name = w[0];
    // Builds "error: usage: NAME ARGS" from the word actually typed.
    const auto usage = [&name](const char *arguments) {
        return "error: usage: " + name + " " + arguments;
    };

    if (name == "silence" || name == "adc-error" || name == "checksum-error") {
        const auto on = w.size() == 2 ? onOff(w[1]) : std::nullopt;
        if (!on)
            return usage("on|off");
        if (name == "silence")
            faults_.silence = *on;
        else if (name == "adc-error")
            module_.setAdcError(*on);
        else
            module_.setChecksumError(*on);
        return Ok;
    }
    if (name == "hart-busy") {
        // "off" is checked before the number parse, because the parse would reject it.
        if (w.size() == 2 && w[1] == "off") {
            module_.setHartBusy(std::nullopt);
            return Ok;
        }
        // The limit 3600000 ms is one hour. The same bound caps the counts below.
        const auto ms = w.size() == 2 ? number(w[1], 3600000) : std::nullopt;
        if (!ms)
            return usage("MS|off");
        module_.setHartBusy(*ms);
        return Ok;
    }
    if (name == "crc" || name == "garbage" || name == "delay" || name == "restart-time"
        || name == "hart-lost-ack") {
        const auto n = w.size() == 2 ? number(w[1], 3600000) : std::nullopt;
        if (!n)
            return usage(name == "delay" || name == "restart-time" ? "MS" : "N");
        if (name == "crc")
            faults_.crcReplies = unsigned(*n);
        else if (name == "garbage")
            faults_.garbageReplies = unsigned(*n);
        else if (name == "hart-lost-ack")
            faults_.lostTriggerAcks = unsigned(*n);
        else if (name == "delay")
            faults_.delayMs = unsigned(*n);
        else
            module_.setRestartTime(*n);
        return Ok;
    }
    if (name == "late") {
        // Both values parse only when there are exactly three words.
        const auto ms = w.size() == 3 ? number(w[1], 3600000) : std::nullopt;
        const auto n = w.size() == 3 ? number(w[2], 3600000) : std::nullopt;
        if (!ms || !n)
            return usage("MS N");
        faults_.lateMs = unsigned(*ms);
        faults_.lateReplies = unsigned(*n);
        return Ok;
    }
    if (name == "exception") {
        const auto code = w.size() == 3 ? number(w[1], 255) : std::nullopt;
        const auto n = w.size() == 3 ? number(w[2], 3600000) : std::nullopt;
        // Code 0 is refused, which keeps the code in 1..255.
        if (!code || *code == 0 || !n)
            return usage("CODE(1..255) N");
        faults_.exceptionCode = uint8_t(*code);
        faults_.exceptionReplies = unsigned(*n);
        return Ok;
    }
    // "clear" followed by an argument falls through to the unknown-command answer. Only the faults
    // and the HART busy time are reset: the input error and pinned registers stay.
    if (name == "clear" && w.size() == 1) {
        faults_ = Faults {};
        module_.setHartBusy(std::nullopt);
        return Ok;
    }
    if (name == "input") {
        const auto ma = w.size() == 2 ? milliampere(w[1]) : std::nullopt;
        if (!ma)
            return usage("MA");
        module_.setInputCurrent(*ma);
        return Ok;
    }
    if (name == "input-error" || name == "noise") {
        // Starts from the module's current error, so "noise" keeps gain and offset, and
        // "input-error" keeps the noise.
        InputError error = module_.inputError();
        if (name == "noise") {
            const auto ua = w.size() == 2 ? milliampere(w[1]) : std::nullopt;
            if (!ua)
                return usage("UA");
            error.noiseUa = *ua;
        } else {
            const auto gain = w.size() == 3 ? milliampere(w[1]) : std::nullopt;
            const auto offset = w.size() == 3 ? signedNumber(w[2]) : std::nullopt;
            // The gain must be above zero, since milliampere rejects negatives; the offset may be
            // negative.
            if (!gain || *gain == 0 || !offset)
                return usage("GAIN OFFSET_MA");
            error.gain = *gain;
            error.offsetMa = *offset;
        }
        module_.setInputError(error);
        return Ok;
    }
    if (name == "hart-slaves") {
        const auto mask = w.size() == 2 ? slaveMask(w[1]) : std::nullopt;
        if (!mask)
            return usage("LIST (e.g. 0,3,15 or none)");
        module_.setHartSlaves(*mask);
        return Ok;
    }
    if (name == "get" || name == "unset") {
        const auto address = w.size() == 2 ? number(w[1], 0xFFFF) : std::nullopt;
        if (!address)
            return usage("REG");
        // Existence is checked first, so "unset" of an unknown register gets the same error as
        // "get".
        const auto value = module_.peek(uint16_t(*address));
        if (!value)
            return "error: no register " + w[1];
        if (name == "unset") {
            module_.unpin(uint16_t(*address));
            return Ok;
        }
        // The value is returned in decimal.
        return std::to_string(*value);
    }
    if (name == "set") {
        const auto address = w.size() == 3 ? number(w[1], 0xFFFF) : std::nullopt;
        const auto value = w.size() == 3 ? number(w[2], 0xFFFF) : std::nullopt;
        if (!address || !value)
            return usage("REG VALUE");
        if (!module_.poke(uint16_t(*address), uint16_t(*value)))
            return "error: no register " + w[1];
        return Ok;
    }
    // An explicit save with no handler fails rather than answering "ok".
    if (name == "save" && w.size() == 1) {
        if (!save_)
            return "error: no state file";
        const std::string error = save_();
        return error.empty() ? Ok : "error: " + error;
    }
    // Also reached by "clear" or "save" with extra words. The whole line is echoed back.
    return "error: unknown command: " + std::string(line);
}

} // namespace sim
