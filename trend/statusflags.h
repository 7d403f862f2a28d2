// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor/pollsample.h"

#include <array>

// The four status flags the main window shows, in the order of its labels: two data flags
// (register 1025) and two module flags (register 1024).
enum class StatusFlag { OutOfRange, DataNotValid, ChecksumError, AdcReadError };

inline constexpr std::array<StatusFlag, 4> AllStatusFlags { StatusFlag::OutOfRange,
                                                            StatusFlag::DataNotValid,
                                                            StatusFlag::ChecksumError,
                                                            StatusFlag::AdcReadError };

bool StatusFlagSet(const PollSample &sample, StatusFlag flag);
bool AnyStatusFlagSet(const PollSample &sample);
