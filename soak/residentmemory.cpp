// SPDX-License-Identifier: GPL-3.0-or-later
#include "residentmemory.h"

#include <fstream>
#include <unistd.h>

std::uint64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t sizePages = 0;
    std::uint64_t residentPages = 0;
    // statm lists total size and then resident size, both in pages; e.g. 3000 resident pages of
    // 4096 bytes give 12288000 bytes.
    if (!(statm >> sizePages >> residentPages))
        return 0;
    return residentPages * std::uint64_t(sysconf(_SC_PAGESIZE));
}
