// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The engineering unit of a HART unit code, as the engineer reads it (e.g. 39 "мА", 32 "°C",
// 139 "ppm"); a code without a public meaning reads "ед. <code>", one of the manufacturer's own
// "(ед. изготовителя <code>)".
QString HartUnitName(quint8 code);
