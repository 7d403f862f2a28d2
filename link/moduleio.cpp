#include "link/moduleio.h"

#include "link/moduleimage.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include <array>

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

void WriteOperatingParams()
{
    const std::array<quint16, OperatingParamsCount> values { ModuleImage.integrationTime,
                                                             ModuleImage.inputMode,
                                                             ModuleImage.outputMode };
    WriteRegisters(RegIntegrationTime, OperatingParamsCount, values.data());
}
