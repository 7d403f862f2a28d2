// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/statefile.h"

#include "sim/registermap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sim {

std::string formatState(const VirtualModule &module)
{
    // The heading starts with '#', so parseState skips it and a saved file reads back unchanged.
    std::string text = "# vk280-sim EEPROM: register value\n";
    for (const auto &[address, value] : module.nonVolatile())
        text += std::to_string(address) + ' ' + std::to_string(value) + '\n';
    return text;
}

bool parseState(std::string_view text, RegisterValues &values, std::string &error)
{
    // Lines are gathered into a local list first, so the caller's values stay as they were when
    // any line fails.
    RegisterValues parsed;
    std::istringstream lines { std::string(text) };
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNumber;
        // '\r' counts as blank, so a file with CRLF endings still skips its empty lines; a '\r'
        // after the value is whitespace to operator>>.
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        long address = -1;
        long value = -1;
        std::string rest;
        std::istringstream pair(line);
        // Exactly two integers and nothing after them: "5 7 9" or "5 x" fails here.
        const bool wellFormed = (pair >> address >> value) && !(pair >> rest);
        // The range is checked before the cast, so 65537 cannot wrap to register 1; an address the
        // register map does not know gives null.
        const RegisterRange *range = wellFormed && address >= 0 && address <= 0xFFFF
            ? findRegister(uint16_t(address))
            : nullptr;
        if (!range || !range->nonVolatile || value < 0 || value > 0xFFFF) {
            error = "line " + std::to_string(lineNumber) + ": expected a non-volatile register "
                + "and a value 0..65535: " + line;
            return false;
        }
        parsed.emplace_back(uint16_t(address), uint16_t(value));
    }
    values = std::move(parsed);
    return true;
}

bool saveStateFile(const std::string &path, const VirtualModule &module, std::string &error)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << formatState(module);
        out.flush();
        // Checking after the flush catches a failed open as well as a failed write; the stream
        // closes at the end of the block, before the rename.
        if (!out) {
            error = "cannot write " + temporary;
            return false;
        }
    }
    // rename replaces path in one step, so a reader sees either the old file or the new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool loadStateFile(const std::string &path, VirtualModule &module, std::string &error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    RegisterValues values;
    if (!parseState(text.str(), values, error)) {
        error = path + ": " + error;
        return false;
    }
    // Reached only when every line parsed, so the module changes all at once or not at all.
    module.loadNonVolatile(values);
    return true;
}

} // namespace sim
