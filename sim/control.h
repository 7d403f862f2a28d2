// SPDX-License-Identifier: GPL-3.0-or-later
// The text commands that steer the module and its faults, one per line, each answered with
// "ok", a value (for get) or "error: <reason>":
//   silence on|off        exception CODE N      garbage N      crc N      delay MS
//   late MS N             hart-lost-ack N       hart-busy MS|off      clear
//   input MA              adc-error on|off      checksum-error on|off
//   input-error GAIN OFFSET_MA                  noise UA
//   hart-slaves LIST      (addresses 0..15 separated by commas, or "none")
//   get REG               set REG VALUE         unset REG      restart-time MS      save
// Numbers are decimal or 0x-prefixed hexadecimal. `set` stores past the access rules and
// triggers nothing; on a live register (768, the HART reply 398..412, 1024..1026) it pins the
// value until `unset`.
// `hart-busy MS` keeps the modem busy MS after each HART trigger with the previous reply still
// readable; `hart-lost-ack N` corrupts the replies to the next N trigger writes the module acted
// on. `clear` ends every fault, these two included.
// `input-error` and `noise` set the error of the input stage that a
// calibration corrects (gain 1, offset 0 and noise 0 are an ideal input).
#pragma once

#include "sim/faults.h"
#include "sim/virtualmodule.h"

#include <functional>
#include <string>
#include <string_view>

namespace sim {

class Control
{
public:
    Control(VirtualModule &module, Faults &faults);

    // `save` writes the EEPROM through this handler, and so does every command that changes it;
    // the handler returns an error text, empty on success.
    void setSaveHandler(std::function<std::string()> save) { save_ = std::move(save); }

    std::string execute(std::string_view line);

private:
    std::string run(std::string_view line);

    VirtualModule &module_;
    Faults &faults_;
    std::function<std::string()> save_;
};

} // namespace sim
