#pragma once

#include <QString>

// The engineering unit of a HART unit code, as the engineer reads it (e.g. 39 "мА", 32 "°C");
// a code outside the common table reads "ед. <code>".
QString HartUnitName(quint8 code);
