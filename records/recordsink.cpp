// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recordsink.h"

#include "link/moduleimage.h"

namespace {
RecordSink &sink()
{
    static RecordSink installed;
    return installed;
}
} // namespace

void SetRecordSink(RecordSink newSink)
{
    sink() = std::move(newSink);
}

void RecordModuleEvent(const RecordEvent &event)
{
    if (sink())
        sink()(event);
}

void RecordServiceWrite()
{
    const TModuleImage &image = ModuleImage;
    RecordEvent event = NewEvent(EventKind::ServiceWrite, IdentityFromImage());
    event.payload = { { QStringLiteral("modbusAddress"), image.modbusAddress },
                      { QStringLiteral("modbusBaud"), qint64(image.modbusBaud) },
                      { QStringLiteral("modbusParity"), image.modbusParity },
                      { QStringLiteral("passportWritten"), image.PassportUnlocked } };
    RecordModuleEvent(event);
}

void RecordOperatingWrite()
{
    const TModuleImage &image = ModuleImage;
    RecordEvent event = NewEvent(EventKind::OperatingWrite, IdentityFromImage());
    event.payload = { { QStringLiteral("integrationTime"), image.integrationTime },
                      { QStringLiteral("inputMode"), image.inputMode },
                      { QStringLiteral("outputMode"), image.outputMode } };
    RecordModuleEvent(event);
}
