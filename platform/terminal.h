#pragma once

#include <cstdio>

namespace platform {

// Whether the stream goes to a terminal that a person watches (not a pipe or a file).
bool IsTerminal(std::FILE *stream);

} // namespace platform
