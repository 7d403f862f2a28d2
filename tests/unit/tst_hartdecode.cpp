// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hartdecode.h"
#include "link/hartstatus.h"
#include "link/hartunits.h"

#include <QTest>

#include <optional>

using Bytes = QList<quint8>;

namespace {
// Packed ASCII, worked out by hand: "ABCD", "1234" and four blanks.
const Bytes PackedABCD { 0x04, 0x20, 0xC4 };
// Each group of three bytes packs four six-bit characters, so 24 bytes hold 32 characters and 6
// bytes hold 8.
const Bytes Packed1234 { 0xC7, 0x2C, 0xF4 };
// Trailing blanks like these are trimmed from the decoded text, as the message and descriptor rows
// show.
const Bytes PackedBlanks { 0x82, 0x08, 0x20 };

// Joins `times` copies of `group` end to end; zero or a negative count gives an empty list.
Bytes repeated(const Bytes &group, int times)
{
    Bytes result;
    for (int i = 0; i < times; ++i)
        result += group;
    return result;
}
} // namespace

// The decoded reply line on byte tables of the six universal commands, its refusals, and the
// status word in words.
class TestHartDecode : public QObject
{
    Q_OBJECT
private slots:
    // Feeds DecodeHartReply a command, a status word and the reply data, and compares the whole
    // decoded line.
    void decodesReplies_data();
    void decodesReplies();
    // Pairs each status word with its class from ClassifyHartStatus and with the line the decoder
    // makes of it.
    void statesTheResponseCode_data();
    void statesTheResponseCode();
    // Sets each bit of the field device status byte over one successful command 1 reply.
    void statesTheDeviceStatus_data();
    void statesTheDeviceStatus();
    // Checks HartUnitName on named codes, the manufacturer's codes, the unknown code and codes
    // with no name.
    void namesUnits_data();
    void namesUnits();
};

void TestHartDecode::decodesReplies_data()
{
    QTest::addColumn<int>("command"); // -1: nothing sent yet
    // Every row here uses status 0, so the data is always read; status words have tests of their
    // own.
    QTest::addColumn<quint16>("status");
    QTest::addColumn<Bytes>("data");
    QTest::addColumn<QString>("decoded");

    // A revision 5 reply of 12 bytes, the fewest the decoder accepts for command 0; its last three
    // bytes are shown as the device ID, 0x123456 = 1193046.
    const Bytes identity5 { 254, 0x3F, 0x51, 5, 5, 1, 2, 0x19, 0, 0x12, 0x34, 0x56 };
    QTest::newRow("0 identity") << 0 << quint16(0) << identity5
                                << "ID устройства 0x123456 (1193046); изготовитель 0x3F (63), "
                                   "тип 0x51 (81); преамбул 5; ревизии: команд 5, устройства 1, "
                                   "ПО 2, аппаратная 3";
    // Revision 7: the manufacturer moves to bytes 17..18, bytes 1..2 are one device type.
    const Bytes identity7 { 254, 0xE1, 0x23, 5, 7, 3, 4, 0x08, 0,    0,    0,
                            1,   5,    4,    1, 2, 3, 0, 0x60, 0x00, 0x61, 1 };
    // All 22 bytes are present, so every optional field up to the profile is shown.
    QTest::newRow("0 identity, revision 7, every field")
        << 0 << quint16(0) << identity7
        << "ID устройства 0x000001 (1); изготовитель 0x0060 (96), тип 0xE123 (57635); "
           "преамбул 5; ревизии: команд 7, устройства 3, ПО 4, аппаратная 1; преамбул ответа 5; "
           "переменных устройства 4; изменений конфигурации 258; расширенный статус: "
           "требуется обслуживание, тревога переменной устройства; дистрибьютор 0x0061 (97); "
           "профиль 1";
    // mid(0, 19) keeps the manufacturer in bytes 17..18 but drops what follows; missing trailing
    // fields are left out of the line rather than refused.
    QTest::newRow("0 identity, revision 7, cut before the distributor")
        << 0 << quint16(0) << identity7.mid(0, 19)
        << "ID устройства 0x000001 (1); изготовитель 0x0060 (96), тип 0xE123 (57635); "
           "преамбул 5; ревизии: команд 7, устройства 3, ПО 4, аппаратная 1; преамбул ответа 5; "
           "переменных устройства 4; изменений конфигурации 258; расширенный статус: "
           "требуется обслуживание, тревога переменной устройства";
    // With 17 bytes the manufacturer is gone as well, and the line leaves it out while keeping the
    // device type.
    QTest::newRow("0 identity, revision 7, cut before the manufacturer")
        << 0 << quint16(0) << identity7.mid(0, 17)
        << "ID устройства 0x000001 (1); тип 0xE123 (57635); преамбул 5; ревизии: команд 7, "
           "устройства 3, ПО 4, аппаратная 1; преамбул ответа 5; переменных устройства 4; "
           "изменений конфигурации 258; расширенный статус: требуется обслуживание, тревога "
           "переменной устройства";
    // A revision 6 reply of 17 bytes: no manufacturer is printed, and a zero extended status reads
    // as none.
    QTest::newRow("0 identity, revision 6, extended status clear")
        << 0 << quint16(0)
        << Bytes { 254, 0x26, 0x06, 5, 6, 1, 1, 0x08, 0, 0xAB, 0xCD, 0xEF, 5, 2, 0, 0, 0 }
        << "ID устройства 0xABCDEF (11259375); тип 0x2606 (9734); преамбул 5; ревизии: команд 6, "
           "устройства 1, ПО 1, аппаратная 1; преамбул ответа 5; переменных устройства 2; "
           "изменений конфигурации 0; расширенный статус: нет";
    // For revision 5 the decoder stops after byte 12, so the five extra bytes change nothing.
    QTest::newRow("0 identity, revision 5, longer reply: extra bytes not read")
        << 0 << quint16(0) << identity5 + Bytes { 5, 4, 0, 1, 0xFF }
        << "ID устройства 0x123456 (1193046); изготовитель 0x3F (63), тип 0x51 (81); "
           "преамбул 5; ревизии: команд 5, устройства 1, ПО 2, аппаратная 3";
    // 11 bytes, one short of the revision 5 minimum; the refusal names both counts.
    QTest::newRow("0 identity one byte short")
        << 0 << quint16(0) << identity5.mid(0, 11) << "нет расшифровки: в ответе 11 байт, нужно 12";

    // A command 1 reply is one unit code byte and then a four-byte float; code 39 is mA in the
    // unit table below.
    QTest::newRow("1 mA") << 1 << quint16(0) << Bytes { 39, 0x40, 0x80, 0, 0 } << "ПП 4 мА";
    QTest::newRow("1 negative °C")
        << 1 << quint16(0) << Bytes { 32, 0xC1, 0x48, 0, 0 } << "ПП -12,5 °C";
    // NaN and the infinities are printed as text, not refused.
    QTest::newRow("1 NaN kPa") << 1 << quint16(0) << Bytes { 12, 0x7F, 0xA0, 0, 0 } << "ПП NaN кПа";
    QTest::newRow("1 negative infinity")
        << 1 << quint16(0) << Bytes { 57, 0xFF, 0x80, 0, 0 } << "ПП -Inf %";
    // 0.1234 has no exact float form, so the value is printed rounded (the row name says seven
    // digits) and the float's inexact tail does not show.
    QTest::newRow("1 small value, 7 digits")
        << 1 << quint16(0) << Bytes { 45, 0x3D, 0xFC, 0xB9, 0x24 } << "ПП 0,1234 м";
    // A code with no entry in the unit table shows as its number after "ед.".
    QTest::newRow("1 unit outside the table")
        << 1 << quint16(0) << Bytes { 200, 0x3F, 0x80, 0, 0 } << "ПП 1 ед. 200";
    // For this code the unit is left out entirely, unlike the unknown-unit text HartUnitName gives
    // for 252.
    QTest::newRow("1 no unit") << 1 << quint16(0) << Bytes { 251, 0x3F, 0x80, 0, 0 } << "ПП 1";
    // Four bytes, one short of a unit byte plus a float.
    QTest::newRow("1 short") << 1 << quint16(0) << Bytes { 39, 0x40, 0x80, 0 }
                             << "нет расшифровки: в ответе 4 байт, нужно 5";

    // Command 2 is two floats, the loop current and then the percent of range, 8 bytes in all.
    QTest::newRow("2 current and percent")
        << 2 << quint16(0) << Bytes { 0x41, 0x40, 0, 0, 0x42, 0x48, 0, 0 }
        << "ток 12 мА; 50 % диапазона";
    QTest::newRow("2 short") << 2 << quint16(0) << Bytes { 0x41, 0x40, 0, 0, 0x42, 0x48, 0 }
                             << "нет расшифровки: в ответе 7 байт, нужно 8";

    const Bytes current4 { 0x40, 0x80, 0, 0 };
    const Bytes bar15 { 7, 0x3F, 0xC0, 0, 0 };
    const Bytes minus40F { 33, 0xC2, 0x20, 0, 0 };
    // Command 3 is the loop current followed by five-byte groups of unit and value, labelled in
    // order ПП, ВП, ТП, ЧП.
    QTest::newRow("3 current and one variable")
        << 3 << quint16(0) << current4 + bar15 << "ток 4 мА; ПП 1,5 бар";
    // 4 + 5 + 5 + 2 = 16 bytes: two whole groups decode, and the 2 bytes left over are ignored.
    QTest::newRow("3 two variables and stray bytes")
        << 3 << quint16(0) << current4 + bar15 + minus40F + Bytes { 35, 0x40 }
        << "ток 4 мА; ПП 1,5 бар; ВП -40 °F";
    // 4 + 4 × 5 = 24 bytes, so all four variables are shown.
    QTest::newRow("3 four variables")
        << 3 << quint16(0) << current4 + bar15 + minus40F + bar15 + minus40F
        << "ток 4 мА; ПП 1,5 бар; ВП -40 °F; ТП 1,5 бар; ЧП -40 °F";
    // 8 bytes: the current alone is refused, since 4 + 5 = 9 is the fewest accepted.
    QTest::newRow("3 current only") << 3 << quint16(0) << current4 + Bytes { 7, 0, 0, 0 }
                                    << "нет расшифровки: в ответе 8 байт, нужно 9";

    // 24 bytes hold 32 packed characters, and the 24 trailing blanks are trimmed from the message.
    QTest::newRow("12 message") << 12 << quint16(0)
                                << PackedABCD + Packed1234 + repeated(PackedBlanks, 6)
                                << "сообщение «ABCD1234»";
    // 21 bytes, one group short of 24.
    QTest::newRow("12 short") << 12 << quint16(0) << repeated(PackedBlanks, 7)
                              << "нет расшифровки: в ответе 21 байт, нужно 24";
    // 6 bytes of tag, 12 of descriptor and 3 of date, 21 in all; the year byte 124 is shown as
    // 2024, counted from 1900.
    QTest::newRow("13 tag, descriptor, date")
        << 13 << quint16(0)
        << PackedABCD + Packed1234 + Packed1234 + repeated(PackedBlanks, 3) + Bytes { 5, 3, 124 }
        << "тег «ABCD1234»; дескриптор «1234»; дата 05.03.2024";
    // 18 bytes is 3 short of 21, so the date is missing and nothing is decoded.
    QTest::newRow("13 short") << 13 << quint16(0) << repeated(PackedBlanks, 6)
                              << "нет расшифровки: в ответе 18 байт, нужно 21";

    // With no command sent the decoder has no layout to apply, so even a well-formed command 1
    // reply is refused.
    QTest::newRow("nothing sent") << -1 << quint16(0) << Bytes { 39, 0x40, 0x80, 0, 0 }
                                  << "нет расшифровки: команда в этом сеансе не отправлялась";
    // Command 48 is not one of the six universal commands, so its data is not read.
    QTest::newRow("command outside the six") << 48 << quint16(0) << Bytes { 1, 2, 3 }
                                             << "нет расшифровки: команда 48 не из "
                                                "универсальных 0, 1, 2, 3, 12, 13";
}

void TestHartDecode::decodesReplies()
{
    QFETCH(int, command);
    QFETCH(quint16, status);
    QFETCH(Bytes, data);
    QFETCH(QString, decoded);

    // A negative command stands for no command sent and is passed as an empty optional.
    const std::optional<quint8> sent
        = command < 0 ? std::nullopt : std::optional<quint8>(quint8(command));
    // The span views the list's own storage, so `data` has to outlive the call.
    QCOMPARE(DecodeHartReply(sent, std::span(data.constData(), data.size()), status), decoded);
}

// The status word: response code in the low byte, field device status in the high byte. An
// error is never decoded as data; a warning decodes and is named.
void TestHartDecode::statesTheResponseCode_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<quint16>("status");
    QTest::addColumn<HartOutcome>("outcome");
    QTest::addColumn<QString>("decoded");

    // The prefix for every response code the decoder treats as an error; in those cases the data
    // is never decoded.
    const QString failed = QStringLiteral("нет расшифровки: устройство не выполнило команду, ");
    QTest::newRow("0 success") << 1 << quint16(0x0000) << HartOutcome::Success << "ПП 4 мА";
    // Code 1 has no common meaning yet still counts as an error, as does code 40 below.
    QTest::newRow("1 undefined: an error")
        << 1 << quint16(0x0001) << HartOutcome::Error
        << failed + "код ответа 1 — код без общепринятого значения";
    QTest::newRow("2 invalid selection")
        << 1 << quint16(0x0002) << HartOutcome::Error << failed + "код ответа 2 — неверный выбор";
    QTest::newRow("5 too few bytes") << 1 << quint16(0x0005) << HartOutcome::Error
                                     << failed + "код ответа 5 — мало байт данных в запросе";
    QTest::newRow("7 write protected") << 1 << quint16(0x0007) << HartOutcome::Error
                                       << failed + "код ответа 7 — режим защиты от записи";
    // Code 8 is a warning, so the data decodes and the warning follows it, worded for command 1 as
    // values not updated.
    QTest::newRow("8 update failure, command 1")
        << 1 << quint16(0x0008) << HartOutcome::Warning
        << "ПП 4 мА; предупреждение: код ответа 8 — значения не обновлены";
    // With command 12 the same code 8 gets the generic command-specific wording.
    QTest::newRow("8 with a command of its own meaning")
        << 12 << quint16(0x0008) << HartOutcome::Warning
        << "сообщение «ABCD1234»; предупреждение: код ответа 8 — предупреждение, смысл "
           "зависит от команды";
    QTest::newRow("9 command-specific error")
        << 1 << quint16(0x0009) << HartOutcome::Error
        << failed + "код ответа 9 — ошибка, смысл зависит от команды";
    // Across these rows the command-specific codes split: 14, 27, 96 and 111 warn, while 9, 15,
    // 28, 65, 112 and 127 are errors.
    QTest::newRow("14 warning") << 1 << quint16(0x000E) << HartOutcome::Warning
                                << "ПП 4 мА; предупреждение: код ответа 14 — предупреждение, "
                                   "смысл зависит от команды";
    QTest::newRow("15 error") << 1 << quint16(0x000F) << HartOutcome::Error
                              << failed + "код ответа 15 — ошибка, смысл зависит от команды";
    QTest::newRow("16 access restricted") << 1 << quint16(0x0010) << HartOutcome::Error
                                          << failed + "код ответа 16 — доступ ограничен";
    QTest::newRow("27 warning") << 1 << quint16(0x001B) << HartOutcome::Warning
                                << "ПП 4 мА; предупреждение: код ответа 27 — предупреждение, "
                                   "смысл зависит от команды";
    QTest::newRow("28 error") << 1 << quint16(0x001C) << HartOutcome::Error
                              << failed + "код ответа 28 — ошибка, смысл зависит от команды";
    QTest::newRow("32 busy") << 3 << quint16(0x0020) << HartOutcome::Error
                             << failed + "код ответа 32 — устройство занято";
    QTest::newRow("34 delayed response running")
        << 0 << quint16(0x0022) << HartOutcome::Error
        << failed + "код ответа 34 — отложенный ответ ещё выполняется";
    QTest::newRow("40 reserved") << 1 << quint16(0x0028) << HartOutcome::Error
                                 << failed + "код ответа 40 — код без общепринятого значения";
    // Command 48 still reaches the status check, so a not-implemented code is stated even though
    // 48 has no decoder.
    QTest::newRow("64 not implemented") << 48 << quint16(0x0040) << HartOutcome::Error
                                        << failed + "код ответа 64 — команда не реализована";
    QTest::newRow("65 error") << 1 << quint16(0x0041) << HartOutcome::Error
                              << failed + "код ответа 65 — ошибка, смысл зависит от команды";
    QTest::newRow("96 warning") << 1 << quint16(0x0060) << HartOutcome::Warning
                                << "ПП 4 мА; предупреждение: код ответа 96 — предупреждение, "
                                   "смысл зависит от команды";
    QTest::newRow("111 warning") << 1 << quint16(0x006F) << HartOutcome::Warning
                                 << "ПП 4 мА; предупреждение: код ответа 111 — предупреждение, "
                                    "смысл зависит от команды";
    QTest::newRow("112 error") << 1 << quint16(0x0070) << HartOutcome::Error
                               << failed + "код ответа 112 — ошибка, смысл зависит от команды";
    QTest::newRow("127 error") << 1 << quint16(0x007F) << HartOutcome::Error
                               << failed + "код ответа 127 — ошибка, смысл зависит от команды";
    // In 0x8040 the low byte, 64, is the response code, and the high byte, 0x80, adds the device
    // status after it.
    QTest::newRow("error with device status") << 1 << quint16(0x8040) << HartOutcome::Error
                                              << failed
            + "код ответа 64 — команда не реализована; статус устройства: неисправность "
              "устройства";

    // A low byte with its top bit set is a communication error, and its other seven bits are
    // flags.
    const QString notTaken
        = QStringLiteral("нет расшифровки: устройство не приняло запрос, ошибка связи: ");
    // 0x88 is the top bit plus the flag that the expected text names as the checksum error.
    QTest::newRow("communication error, checksum")
        << 1 << quint16(0x0088) << HartOutcome::CommunicationError
        << notTaken + "ошибка контрольной суммы (0x88)";
    // In 0xFFFE the low byte 0xFE names every flag, and the high byte 0xFF is not read as a device
    // status.
    QTest::newRow("communication error, every bit; second byte not a device status")
        << 1 << quint16(0xFFFE) << HartOutcome::CommunicationError
        << notTaken
            + "ошибка чётности, переполнение приёмника, ошибка кадра, ошибка контрольной "
              "суммы, переполнение буфера приёма (0xFE)";
    // 0x85 sets only bits without names, so only the hex byte is shown.
    QTest::newRow("communication error, reserved bits only")
        << 1 << quint16(0x0085) << HartOutcome::CommunicationError << notTaken + "0x85";
    // 0xFFFF is kept apart from the communication errors as no answer at all.
    QTest::newRow("no slave answered") << 0 << quint16(0xFFFF) << HartOutcome::NoAnswer
                                       << "нет расшифровки: устройство не ответило";
}

void TestHartDecode::statesTheResponseCode()
{
    QFETCH(int, command);
    QFETCH(quint16, status);
    QFETCH(HartOutcome, outcome);
    QFETCH(QString, decoded);

    // A reply that would decode for each command used here.
    const Bytes data = command == 12 ? PackedABCD + Packed1234 + repeated(PackedBlanks, 6)
                                     : Bytes { 39, 0x40, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    // The class and the text are checked on the same status word; the 12-byte reply also meets
    // command 0's 12-byte minimum, and with command 1 only its first 5 bytes are read.
    QCOMPARE(ClassifyHartStatus(status), outcome);
    QCOMPARE(DecodeHartReply(quint8(command), std::span(data.constData(), data.size()), status),
             decoded);
}

// Each bit of the field device status byte in words, after the meaning of a successful reply.
void TestHartDecode::statesTheDeviceStatus_data()
{
    QTest::addColumn<quint8>("deviceStatus");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("clear") << quint8(0x00) << "ПП 4 мА";
    QTest::newRow("0x80") << quint8(0x80) << "ПП 4 мА; статус устройства: неисправность устройства";
    QTest::newRow("0x40") << quint8(0x40) << "ПП 4 мА; статус устройства: конфигурация изменена";
    QTest::newRow("0x20") << quint8(0x20) << "ПП 4 мА; статус устройства: холодный старт";
    QTest::newRow("0x10") << quint8(0x10)
                          << "ПП 4 мА; статус устройства: есть дополнительный статус";
    QTest::newRow("0x08") << quint8(0x08) << "ПП 4 мА; статус устройства: ток петли зафиксирован";
    QTest::newRow("0x04") << quint8(0x04) << "ПП 4 мА; статус устройства: ток петли в насыщении";
    QTest::newRow("0x02") << quint8(0x02)
                          << "ПП 4 мА; статус устройства: непервичная переменная вне пределов";
    QTest::newRow("0x01") << quint8(0x01)
                          << "ПП 4 мА; статус устройства: первичная переменная вне пределов";
    // Bits are named from 0x80 down to 0x01 and joined by commas, so cold start (0x20) comes
    // before the PV limit (0x01).
    QTest::newRow("0x21 cold start and PV out of limits")
        << quint8(0x21)
        << "ПП 4 мА; статус устройства: холодный старт, первичная переменная вне пределов";
    QTest::newRow("0xFF every bit")
        << quint8(0xFF)
        << "ПП 4 мА; статус устройства: неисправность устройства, конфигурация изменена, "
           "холодный старт, есть дополнительный статус, ток петли зафиксирован, ток петли в "
           "насыщении, непервичная переменная вне пределов, первичная переменная вне пределов";
}

void TestHartDecode::statesTheDeviceStatus()
{
    QFETCH(quint8, deviceStatus);
    QFETCH(QString, decoded);

    const Bytes data { 39, 0x40, 0x80, 0, 0 };
    // The byte goes into the high half of the status word, and the low byte stays 0, a success, so
    // the reply always decodes and the status follows it.
    QCOMPARE(
        DecodeHartReply(1, std::span(data.constData(), data.size()), quint16(deviceStatus << 8)),
        decoded);
}

void TestHartDecode::namesUnits_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("6") << 6 << "psi";
    QTest::newRow("7") << 7 << "бар";
    QTest::newRow("12") << 12 << "кПа";
    QTest::newRow("17") << 17 << "л/мин";
    QTest::newRow("19") << 19 << "м³/ч";
    QTest::newRow("32") << 32 << "°C";
    QTest::newRow("33") << 33 << "°F";
    QTest::newRow("35") << 35 << "К";
    QTest::newRow("39") << 39 << "мА";
    QTest::newRow("45") << 45 << "м";
    QTest::newRow("49") << 49 << "мм";
    QTest::newRow("57") << 57 << "%";
    QTest::newRow("237") << 237 << "МПа";
    // Codes 1, 145 and 239 carry the reference temperature of their water column in the name.
    QTest::newRow("1 referred to 68 °F") << 1 << "дюйм вод. ст. (68 °F)";
    QTest::newRow("145 referred to 60 °F") << 145 << "дюйм вод. ст. (60 °F)";
    QTest::newRow("239 referred to 4 °C") << 239 << "мм вод. ст. (4 °C)";
    QTest::newRow("66") << 66 << "мСм/см";
    QTest::newRow("119") << 119 << "об/мин";
    QTest::newRow("139") << 139 << "ppm";
    QTest::newRow("169") << 169 << "ppb";
    QTest::newRow("236") << 236 << "гл";
    // 240 and 249 both get the manufacturer's wording, with the code inside it.
    QTest::newRow("240 manufacturer's") << 240 << "(ед. изготовителя 240)";
    QTest::newRow("249 manufacturer's") << 249 << "(ед. изготовителя 249)";
    // 252 gets a fixed unknown-unit text, with no number.
    QTest::newRow("252 unknown") << 252 << "(ед. неизвестна)";
    // Codes with no name, whether 156 in the middle or 0 and 255 at the ends, fall back to the
    // number after "ед.", without brackets.
    QTest::newRow("156 no public meaning") << 156 << "ед. 156";
    QTest::newRow("0") << 0 << "ед. 0";
    QTest::newRow("255") << 255 << "ед. 255";
}

void TestHartDecode::namesUnits()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    // The int column is narrowed to quint8, and every row lies in 0..255.
    QCOMPARE(HartUnitName(quint8(code)), name);
}

// APPLESS: no application object is created for these tests.
QTEST_APPLESS_MAIN(TestHartDecode)
#include "tst_hartdecode.moc"
