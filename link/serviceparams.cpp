// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serviceparams.h"

#include "link/moduleimage.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "link/servicecodes.h"

namespace {
// Register 258 holds the speed in hundreds of baud.
constexpr quint32 BaudUnit = 100;
} // namespace

void ReadServiceParams()
{
    TModuleImage &image = ModuleImage;
    image.modbusAddress = ReadRegister(RegModbusAddress);
    // The register holds the speed in hundreds of baud, so a stored 96 enters the image as 9600.
    image.modbusBaud = ReadRegister(RegModbusBaud) * BaudUnit;
    image.modbusParity = ReadRegister(RegModbusParity);
    image.typeCode = ReadRegister(RegTypeCode);
    image.versionText = VersionText(ReadRegister(RegSoftwareVersion));
    const NumberCode number = DecodeNumberCode(ReadRegister(RegRegistrationNumber));
    image.numberLetter = number.numberLetter;
    image.moduleNumber = number.moduleNumber;
    image.manufactureDate = DecodeModuleDate(ReadRegister(RegManufactureDate));
    image.calibrationDate = DecodeModuleDate(ReadRegister(RegCalibrationDate));
    // The type text is derived from the type code read first, after every read has succeeded; a
    // failure part way leaves the text from an earlier read.
    image.typeText = TypeText(image.typeCode);
}

void WriteModuleLinkSettings()
{
    const TModuleImage &image = ModuleImage;
    WriteRegister(RegModbusAddress, image.modbusAddress);
    // Integer division drops any remainder: 9600 is written as 96, and a speed of 9650 is also
    // written as 96.
    WriteRegister(RegModbusBaud, quint16(image.modbusBaud / BaudUnit));
    WriteRegister(RegModbusParity, image.modbusParity);
}

void WriteServiceParams()
{
    const TModuleImage &image = ModuleImage;
    WriteModuleLinkSettings();
    // Without a passport unlock in this run, only the three link settings are written and the
    // passport registers are left alone.
    if (!image.PassportUnlocked)
        return;
    // Each register gets its own unlock. If the number's unlock or write raises, the date is never
    // sent.
    UnlockAndWriteRegister(RegRegistrationNumber,
                           EncodeNumberCode(image.numberLetter, image.moduleNumber));
    // The dialog never prepares an unlocked write without a date.
    UnlockAndWriteRegister(RegManufactureDate, EncodeModuleDate(image.manufactureDate.value()));
}

void ReadModuleIdentity()
{
    TModuleImage &image = ModuleImage;
    image.typeCode = ReadRegister(RegTypeCode);
    image.versionText = VersionText(ReadRegister(RegSoftwareVersion));
    const NumberCode number = DecodeNumberCode(ReadRegister(RegRegistrationNumber));
    image.numberLetter = number.numberLetter;
    image.moduleNumber = number.moduleNumber;
    image.manufactureDate = DecodeModuleDate(ReadRegister(RegManufactureDate));
    // This is the same derivation as in ReadServiceParams, from the code read at the start of this
    // call.
    image.typeText = TypeText(image.typeCode);
}
