#include "link/hartdecode.h"
#include "link/hartunits.h"

#include <QTest>

#include <optional>

using Bytes = QList<quint8>;

namespace {
// Packed ASCII, worked out by hand: "ABCD", "1234" and four blanks.
const Bytes PackedABCD { 0x04, 0x20, 0xC4 };
const Bytes Packed1234 { 0xC7, 0x2C, 0xF4 };
const Bytes PackedBlanks { 0x82, 0x08, 0x20 };

Bytes repeated(const Bytes &group, int times)
{
    Bytes result;
    for (int i = 0; i < times; ++i)
        result += group;
    return result;
}
} // namespace

// The decoded reply line on byte tables of the six universal commands, and its refusals.
class TestHartDecode : public QObject
{
    Q_OBJECT
private slots:
    void decodesReplies_data();
    void decodesReplies();
    void namesUnits_data();
    void namesUnits();
};

void TestHartDecode::decodesReplies_data()
{
    QTest::addColumn<int>("command"); // -1: nothing sent yet
    QTest::addColumn<quint16>("status");
    QTest::addColumn<Bytes>("data");
    QTest::addColumn<QString>("decoded");

    const Bytes identity5 { 254, 0x3F, 0x51, 5, 5, 1, 2, 0x19, 0, 0x12, 0x34, 0x56 };
    QTest::newRow("0 identity") << 0 << quint16(0) << identity5
                                << "ID устройства 0x123456 (1193046); изготовитель 0x3F, тип "
                                   "0x51; преамбул 5; ревизии: команд 5, устройства 1, ПО 2, "
                                   "аппаратная 3";
    QTest::newRow("0 identity, revision 7, longer reply")
        << 0 << quint16(0)
        << Bytes { 254, 0xE1, 0x23, 5, 7, 3, 4, 0x08, 0, 0, 0, 1, 5, 4, 0, 1, 0, 0x60, 0x3F }
        << "ID устройства 0x000001 (1); тип 0xE123; преамбул 5; ревизии: команд 7, устройства "
           "3, ПО 4, аппаратная 1";
    QTest::newRow("0 identity one byte short")
        << 0 << quint16(0) << identity5.mid(0, 11) << "нет расшифровки: в ответе 11 байт, нужно 12";

    QTest::newRow("1 mA") << 1 << quint16(0) << Bytes { 39, 0x40, 0x80, 0, 0 } << "ПП 4 мА";
    QTest::newRow("1 negative °C")
        << 1 << quint16(0) << Bytes { 32, 0xC1, 0x48, 0, 0 } << "ПП -12.5 °C";
    QTest::newRow("1 NaN kPa") << 1 << quint16(0) << Bytes { 12, 0x7F, 0xA0, 0, 0 } << "ПП NaN кПа";
    QTest::newRow("1 negative infinity")
        << 1 << quint16(0) << Bytes { 57, 0xFF, 0x80, 0, 0 } << "ПП -Inf %";
    QTest::newRow("1 small value, 7 digits")
        << 1 << quint16(0) << Bytes { 45, 0x3D, 0xFC, 0xB9, 0x24 } << "ПП 0.1234 м";
    QTest::newRow("1 unit outside the table")
        << 1 << quint16(0) << Bytes { 200, 0x3F, 0x80, 0, 0 } << "ПП 1 ед. 200";
    QTest::newRow("1 no unit") << 1 << quint16(0) << Bytes { 251, 0x3F, 0x80, 0, 0 } << "ПП 1";
    QTest::newRow("1 device status set, value still read")
        << 1 << quint16(0x2008) << Bytes { 39, 0x40, 0x80, 0, 0 } << "ПП 4 мА";
    QTest::newRow("1 not implemented") << 1 << quint16(0x0040) << Bytes {}
                                       << "нет расшифровки: код ответа 64 (команда не "
                                          "реализована)";
    QTest::newRow("1 other response code")
        << 1 << quint16(0x0009) << Bytes {} << "нет расшифровки: код ответа 9";
    QTest::newRow("1 short") << 1 << quint16(0) << Bytes { 39, 0x40, 0x80, 0 }
                             << "нет расшифровки: в ответе 4 байт, нужно 5";

    QTest::newRow("2 current and percent")
        << 2 << quint16(0) << Bytes { 0x41, 0x40, 0, 0, 0x42, 0x48, 0, 0 }
        << "ток 12 мА; 50 % диапазона";
    QTest::newRow("2 short") << 2 << quint16(0) << Bytes { 0x41, 0x40, 0, 0, 0x42, 0x48, 0 }
                             << "нет расшифровки: в ответе 7 байт, нужно 8";

    const Bytes current4 { 0x40, 0x80, 0, 0 };
    const Bytes bar15 { 7, 0x3F, 0xC0, 0, 0 };
    const Bytes minus40F { 33, 0xC2, 0x20, 0, 0 };
    QTest::newRow("3 current and one variable")
        << 3 << quint16(0) << current4 + bar15 << "ток 4 мА; ПП 1.5 бар";
    QTest::newRow("3 two variables and stray bytes")
        << 3 << quint16(0) << current4 + bar15 + minus40F + Bytes { 35, 0x40 }
        << "ток 4 мА; ПП 1.5 бар; ВП -40 °F";
    QTest::newRow("3 four variables")
        << 3 << quint16(0) << current4 + bar15 + minus40F + bar15 + minus40F
        << "ток 4 мА; ПП 1.5 бар; ВП -40 °F; ТП 1.5 бар; ЧП -40 °F";
    QTest::newRow("3 current only") << 3 << quint16(0) << current4 + Bytes { 7, 0, 0, 0 }
                                    << "нет расшифровки: в ответе 8 байт, нужно 9";

    QTest::newRow("12 message") << 12 << quint16(0)
                                << PackedABCD + Packed1234 + repeated(PackedBlanks, 6)
                                << "сообщение «ABCD1234»";
    QTest::newRow("12 short") << 12 << quint16(0) << repeated(PackedBlanks, 7)
                              << "нет расшифровки: в ответе 21 байт, нужно 24";
    QTest::newRow("13 tag, descriptor, date")
        << 13 << quint16(0)
        << PackedABCD + Packed1234 + Packed1234 + repeated(PackedBlanks, 3) + Bytes { 5, 3, 124 }
        << "тег «ABCD1234»; дескриптор «1234»; дата 05.03.2024";
    QTest::newRow("13 short") << 13 << quint16(0) << repeated(PackedBlanks, 6)
                              << "нет расшифровки: в ответе 18 байт, нужно 21";

    QTest::newRow("nothing sent") << -1 << quint16(0) << Bytes { 39, 0x40, 0x80, 0, 0 }
                                  << "нет расшифровки: команда в этом сеансе не отправлялась";
    QTest::newRow("no answer") << 0 << quint16(0xFFFF) << identity5
                               << "нет расшифровки: устройство не ответило";
    QTest::newRow("communication error")
        << 1 << quint16(0x0088) << Bytes {} << "нет расшифровки: ошибка связи (0x88)";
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

    const std::optional<quint8> sent
        = command < 0 ? std::nullopt : std::optional<quint8>(quint8(command));
    QCOMPARE(DecodeHartReply(sent, std::span(data.constData(), data.size()), status), decoded);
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
    QTest::newRow("0") << 0 << "ед. 0";
    QTest::newRow("255") << 255 << "ед. 255";
}

void TestHartDecode::namesUnits()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(HartUnitName(quint8(code)), name);
}

QTEST_APPLESS_MAIN(TestHartDecode)
#include "tst_hartdecode.moc"
