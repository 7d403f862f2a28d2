// SPDX-License-Identifier: GPL-3.0-or-later
// How much memory this process holds in RAM.
#pragma once

#include <cstdint>

// The resident set size in bytes (Linux: /proc/self/statm); 0 when it cannot be read.
std::uint64_t ResidentBytes();
