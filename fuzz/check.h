// SPDX-License-Identifier: GPL-3.0-or-later
// A property of a fuzz target: when it does not hold, say which one and stop, so that libFuzzer
// keeps the input and the corpus replay fails on it.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzzPropertyFailed(const char *expression, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, expression);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : fuzzPropertyFailed(#condition, __FILE__, __LINE__))
