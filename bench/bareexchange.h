// SPDX-License-Identifier: GPL-3.0-or-later
// The sim's own share of a transaction: request out, reply in, with no Modbus library.
#pragma once

#include <optional>
#include <string>

// Mean time in microseconds of `exchanges` bare read requests for `count` registers from
// `first` of `station`, written to and answered on the serial device at `path`; nothing if
// the device fails or a reply does not come within a second.
std::optional<double> bareExchangeMicroseconds(const std::string &path, int station, int first,
                                               int count, int exchanges);
