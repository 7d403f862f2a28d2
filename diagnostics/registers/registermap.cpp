// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/registers/registermap.h"

#include "link/hartio.h"
#include "link/registers.h"
#include "link/servicecodes.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using A = RegisterAccess;
using E = RegisterEffect;

std::vector<RegisterInfo> BuildMap()
{
    // Entries set fields in RegisterInfo order: address, name, block start, block length, access,
    // then unlock. A sixth value of true marks a register whose writes need unlocking.
    std::vector<RegisterInfo> map {
        { RegTypeCode, QStringLiteral("Тип модуля"), RegTypeCode, 1, A::Read },
        { RegRegistrationNumber, QStringLiteral("Регистрационный номер"), RegRegistrationNumber, 1,
          A::ReadWrite, true },
        { RegManufactureDate, QStringLiteral("Дата изготовления"), RegManufactureDate, 1,
          A::ReadWrite, true },
        { RegSoftwareVersion, QStringLiteral("Версия программы"), RegSoftwareVersion, 1, A::Read },
    };
    // Each coefficient spans two consecutive words, so the names are indexed by i / 2.
    const std::array<QString, 4> coefficients { QStringLiteral("усиление входа"),
                                                QStringLiteral("смещение входа"),
                                                QStringLiteral("усиление выхода"),
                                                QStringLiteral("смещение выхода") };
    // Even i is the high word and odd i the low word. For example, i = 3 is named "смещение входа,
    // младшее слово". Every word is write-only, needs unlocking and is written only by the wizard.
    for (quint16 i = 0; i < CalibrationCoefficientsCount; ++i)
        map.push_back({ quint16(RegCalibrationCoefficients + i),
                        QStringLiteral("Коэффициент калибровки: %1, %2 слово")
                            .arg(coefficients[i / 2],
                                 i % 2 ? QStringLiteral("младшее") : QStringLiteral("старшее")),
                        RegCalibrationCoefficients, CalibrationCoefficientsCount, A::Write, true,
                        E::None, true });
    // A register that travels alone: a one-word block starting at itself.
    const auto single = [&map](quint16 reg, const QString &name, A access) {
        map.push_back({ reg, name, reg, 1, access });
    };
    single(RegCalibrationDate, QStringLiteral("Дата калибровки"), A::ReadWrite);
    single(RegModbusAddress, QStringLiteral("Адрес модуля Modbus"), A::ReadWrite);
    single(RegModbusBaud, QStringLiteral("Скорость Modbus, ×100 бод"), A::ReadWrite);
    single(RegModbusParity, QStringLiteral("Паритет Modbus"), A::ReadWrite);
    // A register that travels inside a larger block, so writing it rewrites every word of that
    // block.
    const auto member
        = [&map](quint16 reg, const QString &name, quint16 first, quint16 count, A access) {
              map.push_back({ reg, name, first, count, access });
          };
    // The three operating parameters share one block starting at RegIntegrationTime; the HART
    // parameters below do the same from RegHartMasterAddress.
    member(RegIntegrationTime, QStringLiteral("Время интегрирования"), RegIntegrationTime,
           OperatingParamsCount, A::ReadWrite);
    member(RegInputMode, QStringLiteral("Режим входа"), RegIntegrationTime, OperatingParamsCount,
           A::ReadWrite);
    member(RegOutputMode, QStringLiteral("Режим выхода"), RegIntegrationTime, OperatingParamsCount,
           A::ReadWrite);
    single(RegHartVersion, QStringLiteral("Версия протокола HART"), A::Read);
    member(RegHartMasterAddress, QStringLiteral("Адрес мастера HART"), RegHartMasterAddress,
           HartParamsCount, A::ReadWrite);
    member(RegHartPollingPeriod, QStringLiteral("Период поллинга HART"), RegHartMasterAddress,
           HartParamsCount, A::ReadWrite);
    member(RegHartRetryCount, QStringLiteral("Число повторов HART"), RegHartMasterAddress,
           HartParamsCount, A::ReadWrite);
    // The request header words are write-only with no effect, so the register window refuses them
    // and sends the engineer to the raw write.
    member(RegHartSlaveAddress, QStringLiteral("Запрос HART: адрес ведомого"), RegHartSlaveAddress,
           HartRequestHeaderCount, A::Write);
    member(RegHartCommandNumber, QStringLiteral("Запрос HART: номер команды"), RegHartSlaveAddress,
           HartRequestHeaderCount, A::Write);
    member(RegHartTxCount, QStringLiteral("Запрос HART: число байт данных"), RegHartSlaveAddress,
           HartRequestHeaderCount, A::Write);
    // The trigger is a command register: its effect makes the window write the command word after
    // a confirmation rather than asking for a value.
    map.push_back({ RegHartTrigger, QStringLiteral("Запуск запроса HART"), RegHartTrigger, 1,
                    A::Write, false, E::HartTrigger });
    // Each data word carries two request bytes. For example, i = 3 is labelled "байты 6, 7".
    for (quint16 i = 0; i < HartDataWordsMax; ++i)
        member(quint16(RegHartTxData + i),
               QStringLiteral("Запрос HART: байты %1, %2").arg(2 * i).arg(2 * i + 1), RegHartTxData,
               HartDataWordsMax, A::Write);
    // The reply header and reply data are read-only. The reply data length is taken from the count
    // at read time; see ReadableBlocks.
    member(RegHartRxCount, QStringLiteral("Ответ HART: число байт данных"), RegHartRxCount,
           HartReplyHeaderCount, A::Read);
    member(RegHartRxStatus, QStringLiteral("Ответ HART: слово состояния"), RegHartRxCount,
           HartReplyHeaderCount, A::Read);
    for (quint16 i = 0; i < HartDataWordsMax; ++i)
        member(quint16(RegHartRxData + i),
               QStringLiteral("Ответ HART: байты %1, %2").arg(2 * i).arg(2 * i + 1), RegHartRxData,
               HartDataWordsMax, A::Read);
    single(RegModemState, QStringLiteral("Состояние HART-модема"), A::Read);
    single(RegSlaveStatus, QStringLiteral("Ведомые HART на связи"), A::Read);
    // The status block holds module flags, data flags and the current value; all are read-only.
    member(RegModuleFlags, QStringLiteral("Флаги модуля"), RegModuleFlags, StatusBlockCount,
           A::Read);
    member(RegDataFlags, QStringLiteral("Флаги данных"), RegModuleFlags, StatusBlockCount, A::Read);
    member(RegCurrentValue, QStringLiteral("Значение тока"), RegModuleFlags, StatusBlockCount,
           A::Read);
    // Both command registers are write-only; their effects make the window treat them as commands.
    map.push_back({ RegRestart, QStringLiteral("Перезапуск модуля"), RegRestart, 1, A::Write, false,
                    E::Restart });
    map.push_back({ RegUnlock, QStringLiteral("Разблокировка защищённой записи"), RegUnlock, 1,
                    A::Write, false, E::Unlock });
    return map;
}

// Lists the text of each bit that is set in value, in the order given. For example, a value with
// both listed bits set yields both texts joined by ", ". No bits set yields "нет".
QString FlagsText(quint16 value, std::initializer_list<std::pair<quint16, QString>> bits)
{
    QStringList set;
    for (const auto &[bit, text] : bits)
        if (value & bit)
            set << text;
    return set.isEmpty() ? QStringLiteral("нет") : set.join(QStringLiteral(", "));
}

QString DateText(quint16 value)
{
    // A word that DecodeModuleDate cannot turn into a date shows as "нет даты" instead of failing.
    const std::optional<QDate> date = DecodeModuleDate(value);
    return date ? ModuleDateText(*date) : QStringLiteral("нет даты");
}

// Values 0 and 1 are current ranges and 2 switches the output off. Any other value is unknown.
QString ModeText(quint16 value)
{
    switch (value) {
    case 0:
        return QStringLiteral("0..20 мА");
    case 1:
        return QStringLiteral("4..20 мА");
    case 2:
        return QStringLiteral("выход выключен");
    }
    return QStringLiteral("неизвестный режим");
}

// The low byte is printed first. For example, 0x3412 shows as "12 34", with two upper-case hex
// digits per byte.
QString HartBytesText(quint16 value)
{
    return QStringLiteral("%1 %2")
        .arg(value & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(value >> 8, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Decodes a value by its register address. Addresses it does not know decode to an empty string,
// which leaves the decoded cell blank.
QString ReadableText(quint16 address, quint16 value)
{
    switch (address) {
    case RegTypeCode:
        return TypeText(value);
    case RegRegistrationNumber: {
        const NumberCode code = DecodeNumberCode(value);
        // A letter code above 64 is printed as the character with that code next to the number.
        // For example, 65 gives "A". A code of 64 or less shows the number marked as having no
        // letter.
        return code.numberLetter > 64
            ? QStringLiteral("%1 %2").arg(QChar(code.numberLetter)).arg(code.moduleNumber)
            : QStringLiteral("%1 (без буквы)").arg(code.moduleNumber);
    }
    case RegManufactureDate:
        return DateText(value);
    case RegSoftwareVersion:
        return VersionText(value);
    case RegCalibrationDate:
        // 0xFFFF is a marker for calibration in progress, not a date.
        return value == 0xFFFF ? QStringLiteral("идёт калибровка") : DateText(value);
    case RegModbusAddress:
        // 1..247 is the Modbus range of slave addresses; anything else is flagged.
        return value >= 1 && value <= 247 ? QString::number(value)
                                          : QStringLiteral("недопустимый адрес");
    case RegModbusBaud: {
        constexpr std::array<quint16, 8> codes { 24, 48, 96, 192, 288, 384, 576, 1152 };
        // The register holds speed in hundreds of baud. For example, 96 shows as "9600 бод", while
        // a code outside the list, such as 100, is unknown.
        return std::ranges::find(codes, value) != codes.end()
            ? QStringLiteral("%1 бод").arg(value * 100)
            : QStringLiteral("неизвестная скорость");
    }
    case RegModbusParity: {
        const std::array<QString, 3> parities { QStringLiteral("нет"), QStringLiteral("нечётный"),
                                                QStringLiteral("чётный") };
        // 0, 1 and 2 index the parity names; 3 and above are unknown.
        return value < parities.size() ? parities[value] : QStringLiteral("неизвестный паритет");
    }
    case RegIntegrationTime:
        return QStringLiteral("%1 мс").arg(value);
    case RegInputMode:
        // Only 0 and 1 are input modes; the "выход выключен" text for 2 applies only to the output
        // mode.
        return value < 2 ? ModeText(value) : QStringLiteral("неизвестный режим");
    case RegOutputMode:
        return ModeText(value);
    case RegHartVersion:
        return QString::number(value);
    case RegHartMasterAddress:
        return value == 0 ? QStringLiteral("первичный")
            : value == 1  ? QStringLiteral("вторичный")
                          : QStringLiteral("неизвестный адрес");
    case RegHartPollingPeriod:
        return QStringLiteral("%1 мин").arg(value);
    case RegHartRetryCount:
        return QString::number(value);
    case RegHartRxCount:
        return QStringLiteral("%1 байт").arg(value);
    case RegHartRxStatus:
        return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
    case RegModemState:
        return ModemStateTexts[value & ModemStateMask].toString();
    case RegSlaveStatus: {
        QStringList slaves;
        // Bit i set means a HART slave at address i is on line. For example, 0x0005 yields "адреса
        // 0, 2".
        for (int i = 0; i < 16; ++i)
            if (value & (1u << i))
                slaves << QString::number(i);
        return slaves.isEmpty() ? QStringLiteral("нет")
                                : QStringLiteral("адреса %1").arg(slaves.join(u", "));
    }
    case RegModuleFlags:
        return FlagsText(value,
                         { { ChecksumErrorBit, QStringLiteral("ошибка контрольной суммы") },
                           { AdcReadErrorBit, QStringLiteral("ошибка чтения АЦП") } });
    case RegDataFlags:
        return FlagsText(value,
                         { { OutOfRangeBit, QStringLiteral("вне диапазона") },
                           { NotValidBit, QStringLiteral("данные недостоверны") } });
    case RegCurrentValue:
        return QStringLiteral("%1 мкА").arg(value);
    }
    // Reply data words have no case label of their own, so their address range is tested after the
    // switch.
    if (address >= RegHartRxData && address < RegHartRxData + HartDataWordsMax)
        return HartBytesText(value);
    return {};
}

} // namespace

std::span<const RegisterInfo> RegisterMap()
{
    // Built once on the first call; the span points into that static vector, so it stays valid for
    // the rest of the program.
    static const std::vector<RegisterInfo> map = BuildMap();
    return map;
}

const RegisterInfo *FindRegister(quint16 address)
{
    // A linear search by address; an address not in the map gives nullptr.
    const auto map = RegisterMap();
    const auto found = std::ranges::find(map, address, &RegisterInfo::address);
    return found == map.end() ? nullptr : &*found;
}

QString BlockText(const RegisterInfo &info)
{
    if (info.blockCount == 1)
        return QStringLiteral("1");
    // For example, blockFirst 272 with blockCount 3 gives "272..274".
    return QStringLiteral("%1..%2").arg(info.blockFirst).arg(info.blockFirst + info.blockCount - 1);
}

QString AccessText(RegisterAccess access)
{
    switch (access) {
    case RegisterAccess::Read:
        return QStringLiteral("R");
    case RegisterAccess::ReadWrite:
        return QStringLiteral("R/W");
    case RegisterAccess::Write:
        // Write falls through to "W" after the switch, as does any value outside the three listed.
        break;
    }
    return QStringLiteral("W");
}

QString DecodedText(const RegisterInfo &info, std::optional<quint16> value)
{
    // The checks run in a fixed order: a command effect first, then wizard-only, then write-only.
    // Only after these does a read value get decoded, so command and write-only registers never
    // show a value.
    switch (info.effect) {
    case RegisterEffect::Restart:
        return QStringLiteral("команда: запись 0xAAAA перезапускает модуль");
    case RegisterEffect::Unlock:
        return QStringLiteral("команда: запись 0xAAAA разрешает следующую защищённую запись");
    case RegisterEffect::HartTrigger:
        return QStringLiteral("команда: запись 0xAAAA отправляет запрос HART");
    case RegisterEffect::None:
        break;
    }
    if (info.wizardOnly)
        return QStringLiteral("только запись (коэффициент, мастер калибровки)");
    if (info.access == RegisterAccess::Write)
        return QStringLiteral("только запись");
    // A readable register that has not been read yet shows an empty cell.
    if (!value)
        return {};
    return ReadableText(info.address, *value);
}

std::span<const ReadBlock> ReadableBlocks()
{
    // Each entry is one read transaction. The size of 15 must match the number of listed blocks.
    static constexpr std::array<ReadBlock, 15> blocks { {
        { RegTypeCode, 1 },
        { RegRegistrationNumber, 1 },
        { RegManufactureDate, 1 },
        { RegSoftwareVersion, 1 },
        { RegCalibrationDate, 1 },
        { RegModbusAddress, 1 },
        { RegModbusBaud, 1 },
        { RegModbusParity, 1 },
        { RegIntegrationTime, OperatingParamsCount },
        { RegHartVersion, 1 },
        { RegHartMasterAddress, HartParamsCount },
        { RegHartRxCount, HartReplyHeaderCount },
        { RegModemState, 1 },
        { RegSlaveStatus, 1 },
        { RegModuleFlags, StatusBlockCount },
    } };
    return blocks;
}

std::optional<quint16> ParseRegisterValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // "0x1F" and "0X1F" both parse as hex to 31. Anything else is parsed as decimal.
    const uint value = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
        ? trimmed.mid(2).toUInt(&ok, 16)
        : trimmed.toUInt(&ok, 10);
    // Rejects text that does not parse, values above 65535 such as "65536", an empty string, and a
    // leading '+' that toUInt would otherwise accept.
    if (!ok || value > 0xFFFF || trimmed.startsWith(u'+'))
        return std::nullopt;
    return quint16(value);
}
