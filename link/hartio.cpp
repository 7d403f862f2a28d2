// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hartio.h"

#include "common/exception.h"
#include "link/hartbytes.h"
#include "link/moduleimage.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include <array>

void SendHartCommand(const std::function<void()> &headerWritten)
{
    // The three header values go out in one write to consecutive registers, in this order.
    const std::array<quint16, HartRequestHeaderCount> header { ModuleImage.slaveAddress,
                                                               ModuleImage.commandNumber,
                                                               ModuleImage.txCount };
    WriteRegisters(RegHartSlaveAddress, HartRequestHeaderCount, header.data());
    // The callback runs before the data and trigger writes, so it has already fired when either of
    // those throws.
    if (headerWritten)
        headerWritten();
    if (ModuleImage.txCount > 0) {
        // PackHartBytes clamps txCount to HartDataBytesMax and returns the word count, so a
        // txCount of 5 writes 3 words.
        const quint16 words = PackHartBytes(ModuleImage.txCount);
        WriteRegisters(RegHartTxData, words, ModuleImage.txWords.data());
    }
    // The trigger is written last, after the header and data are in place; a throw before it
    // leaves no trigger written.
    WriteRegister(RegHartTrigger, CommandWord);
}

void ReadHartResponse()
{
    std::array<quint16, HartReplyHeaderCount> header {};
    ReadRegisters(RegHartRxCount, HartReplyHeaderCount, header.data());
    ModuleImage.rxCount = header[0];
    ModuleImage.rxStatus = header[1];
    // A count of 0 reads no data and leaves rxWords and rxBytes as they were.
    if (ModuleImage.rxCount == 0)
        return;
    if (ModuleImage.rxCount > HartDataBytesMax)
        throw Exception(QStringLiteral("Количество принимаемых байт должно быть не более 25!"));
    // The count rounds up, so 25 bytes read 13 words.
    const quint16 words = quint16((ModuleImage.rxCount + 1) / 2);
    ReadRegisters(RegHartRxData, words, ModuleImage.rxWords.data());
    UnpackHartBytes(ModuleImage.rxCount);
}

void ReadHartParams()
{
    // Both reads land in locals first, so if the second throws, ModuleImage keeps its old values.
    const quint16 version = ReadRegister(RegHartVersion);
    std::array<quint16, HartParamsCount> values {};
    ReadRegisters(RegHartMasterAddress, HartParamsCount, values.data());
    ModuleImage.hartVersion = version;
    ModuleImage.masterAddress = values[0];
    ModuleImage.pollingPeriod = values[1];
    ModuleImage.retryCount = values[2];
}

void WriteHartParams()
{
    const std::array<quint16, HartParamsCount> values { ModuleImage.masterAddress,
                                                        ModuleImage.pollingPeriod,
                                                        ModuleImage.retryCount };
    WriteRegisters(RegHartMasterAddress, HartParamsCount, values.data());
}

void ReadHartModemStatus()
{
    // If the second read throws, modemState is already updated and slaveStatus keeps its old
    // value.
    ModuleImage.modemState = ReadRegister(RegModemState);
    ModuleImage.slaveStatus = ReadRegister(RegSlaveStatus);
}
