// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/moduleio.h"

#include "common/exception.h"
#include "common/intparse.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "link/readahead.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include <array>

namespace {
// 10 or 20 ms, or 100..2000 ms in steps of 100.
bool validIntegrationTime(qint32 ms)
{
    // For example, 10, 20, 100 and 1500 pass, while 50, 150 and 2100 fail.
    return ms == 10 || ms == 20 || (ms >= 100 && ms <= 2000 && ms % 100 == 0);
}
} // namespace

// The block is read into a local array first. A failed read throws before any image field is
// touched.
void ReadModuleStatus()
{
    std::array<quint16, StatusBlockCount> values {};
    ReadRegisters(RegModuleFlags, StatusBlockCount, values.data());
    ModuleImage.moduleFlags = values[0];
    ModuleImage.dataFlags = values[1];
    ModuleImage.currentValue = values[2];
}

void ReadOperatingParams()
{
    std::array<quint16, OperatingParamsCount> values {};
    ReadRegisters(RegIntegrationTime, OperatingParamsCount, values.data());
    ModuleImage.integrationTime = values[0];
    ModuleImage.inputMode = values[1];
    ModuleImage.outputMode = values[2];
}

// Uses the same station, first register and count as ReadOperatingParams, which ClaimReadAhead
// needs for an exact match. Changing the station in between leaves the read unclaimed, and it is
// dropped.
void SendOperatingParamsReadAhead()
{
    SendReadAhead(ModbusParams.Station, RegIntegrationTime, OperatingParamsCount);
}

void WriteOperatingParams()
{
    // The values go in register order: integration time, input mode, output mode.
    const std::array<quint16, OperatingParamsCount> values { ModuleImage.integrationTime,
                                                             ModuleImage.inputMode,
                                                             ModuleImage.outputMode };
    WriteRegisters(RegIntegrationTime, OperatingParamsCount, values.data());
}

// Checks run in order: input mode, output mode, then time. The first failure throws, so a form
// with no input mode reports only that.
quint16 CheckOperatingParams(int inputMode, int outputMode, const QString &integrationTime)
{
    if (inputMode < 0)
        throw Exception(QStringLiteral("Не задан режим входа!"));
    if (outputMode < 0)
        throw Exception(QStringLiteral("Не задан режим выхода!"));
    const auto time = IntParse(integrationTime);
    if (!time || !validIntegrationTime(*time))
        throw Exception(QStringLiteral("Величина времени интегрирования должна составлять: "
                                       "10 мс, 20мс, от 100 до 2000 мс с шагом 100 мс"));
    // The value passed validIntegrationTime, so it is at most 2000 and fits in 16 bits.
    return quint16(*time);
}

void WriteCheckedOperatingParams(int inputMode, int outputMode, const QString &integrationTime)
{
    // The check runs before any assignment, so a throw leaves ModuleImage unchanged and writes
    // nothing.
    ModuleImage.integrationTime = CheckOperatingParams(inputMode, outputMode, integrationTime);
    ModuleImage.inputMode = quint16(inputMode);
    ModuleImage.outputMode = quint16(outputMode);
    WriteOperatingParams();
}
