// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recordsink.h"

#include "link/modbusparams.h"
#include "link/moduleimage.h"

namespace {
// A function-local static is built on first use, so SetRecordSink and RecordModuleEvent share one
// sink without depending on start-up order.
RecordSink &sink()
{
    static RecordSink installed;
    return installed;
}
} // namespace

void SetRecordSink(RecordSink newSink)
{
    // Installing an empty function removes the recorder again.
    sink() = std::move(newSink);
}

void RecordModuleEvent(const RecordEvent &event)
{
    // An empty sink drops the event; otherwise any exception from the sink reaches the caller.
    if (sink())
        sink()(event);
}

void RecordServiceWrite()
{
    const TModuleImage &image = ModuleImage;
    // The module is the one ModuleImage names, and the payload is the values it holds now.
    RecordEvent event = NewEvent(EventKind::ServiceWrite, IdentityFromImage());
    event.payload = { { QStringLiteral("modbusAddress"), image.modbusAddress },
                      { QStringLiteral("modbusBaud"), qint64(image.modbusBaud) },
                      { QStringLiteral("modbusParity"), image.modbusParity },
                      { QStringLiteral("passportWritten"), image.PassportUnlocked } };
    RecordModuleEvent(event);
}

void RecordOperatingWrite(const std::optional<ModuleIdentity> &module)
{
    const TModuleImage &image = ModuleImage;
    // A failed identity read still records the write, under UnknownModule.
    RecordEvent event = NewEvent(EventKind::OperatingWrite, module.value_or(UnknownModule()));
    event.payload = { { QStringLiteral("integrationTime"), image.integrationTime },
                      { QStringLiteral("inputMode"), image.inputMode },
                      { QStringLiteral("outputMode"), image.outputMode },
                      { QStringLiteral("port"), ModbusParams.PortName },
                      { QStringLiteral("station"), ModbusParams.Station } };
    RecordModuleEvent(event);
}
