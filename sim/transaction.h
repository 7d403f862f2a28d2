// SPDX-License-Identifier: GPL-3.0-or-later
// One request addressed to the module, passed through the faults and then served.
#pragma once

#include "sim/faults.h"
#include "sim/reply.h"
#include "sim/virtualmodule.h"

#include <cstdint>

namespace sim {

enum class ReplyFault { None, Crc, Garbage };

struct Outcome
{
    Reply reply; // Silent: nothing goes back
    bool silenced = false; // the cable is pulled: the module never saw the request
    bool injected = false; // the exception reply came from the faults, not from the module
    ReplyFault fault = ReplyFault::None;
    unsigned delayMs = 0;
    bool late = false; // delayMs comes from `late`: the reply holds nothing else back
};

Outcome runTransaction(VirtualModule &module, Faults &faults, uint8_t function, uint16_t first,
                       uint16_t count, const uint16_t *values);

} // namespace sim
