#include "link/modbusparams.h"

TModbusParams ModbusParams;
