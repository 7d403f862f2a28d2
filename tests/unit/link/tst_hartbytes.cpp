// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hartbytes.h"
#include "link/moduleimage.h"

#include <QTest>

using Bytes = QList<quint8>;
using Words = QList<quint16>;

// HART data bytes two to a register, earlier byte in the low half, both ways.
class TestHartBytes : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a byte list and the words it must pack to, and the same pair is checked for
    // unpacking.
    void packsAndUnpacks_data();
    void packsAndUnpacks();
    void imageArraysAreNeverOverrun();
};

void TestHartBytes::packsAndUnpacks_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<Words>("words");

    QTest::newRow("none") << Bytes {} << Words {};
    QTest::newRow("one") << Bytes { 0x12 } << Words { 0x0012 };
    // Trace: 0x12 then 0x34 gives 0x3412, because the earlier byte goes in the low half.
    QTest::newRow("two") << Bytes { 0x12, 0x34 } << Words { 0x3412 };
    // With an odd count, the last word carries the final byte low and zero high.
    QTest::newRow("three") << Bytes { 0x01, 0x02, 0x03 } << Words { 0x0201, 0x0003 };
    QTest::newRow("high bytes") << Bytes { 0xFF, 0x80, 0x7F } << Words { 0x80FF, 0x007F };
    Bytes all;
    Words allWords;
    // 25 bytes make 12 full pairs plus one word holding only byte 24 (0xF8) in its low half, 13
    // words in all.
    for (int i = 0; i < 25; ++i)
        all.append(quint8(0xE0 + i));
    for (int k = 0; k < 12; ++k)
        allWords.append(quint16((0xE0 + 2 * k) | (0xE1 + 2 * k) << 8));
    allWords.append(quint16(0xE0 + 24));
    QTest::newRow("25") << all << allWords;
}

void TestHartBytes::packsAndUnpacks()
{
    QFETCH(Bytes, bytes);
    QFETCH(Words, words);

    // Thirteen words prefilled with 0xBEEF cover the 25-byte case. Any sentinel that changes past
    // the needed words shows an overrun.
    Words packed(13, 0xBEEF);
    // PackHartBytes returns how many words it wrote, which must equal the expected word count.
    QCOMPARE(PackHartBytes(std::span(bytes.constData(), bytes.size()),
                           std::span(packed.data(), packed.size())),
             quint16(words.size()));
    // Nothing past the words the bytes need is touched.
    QCOMPARE(packed.mid(0, words.size()), words);
    QCOMPARE(packed.mid(words.size()), Words(13 - words.size(), 0xBEEF));

    // The high half of the last word of an odd count is not a byte: fill it to show that.
    Words received = words;
    // Setting the unused high half checks that unpacking ignores it instead of emitting an extra
    // byte.
    if (bytes.size() % 2 == 1)
        received.last() |= 0xAA00;
    // The destination is sized to the byte count, so its span decides how many bytes are unpacked.
    Bytes unpacked(bytes.size(), 0);
    UnpackHartBytes(std::span(received.constData(), received.size()),
                    std::span(unpacked.data(), unpacked.size()));
    QCOMPARE(unpacked, bytes);
}

// The count-only overloads work on the global ModuleImage arrays and must clamp any count that
// exceeds them.
void TestHartBytes::imageArraysAreNeverOverrun()
{
    ModuleImage = TModuleImage {};
    ModuleImage.txBytes.fill(0x11);
    // A count of 65535 yields only 13 words. The last word's zero high half shows it took a single
    // byte from txBytes. txCount stays 0, so the count is not stored.
    QCOMPARE(PackHartBytes(quint16(65535)), quint16(13));
    QCOMPARE(ModuleImage.txWords.back(), quint16(0x0011));
    QCOMPARE(ModuleImage.txCount, quint16(0));

    // Each 0x2211 word unpacks to 0x11 then 0x22. Index 23 is a high half and the last byte a low
    // half, so unpacking stops at the end of rxBytes despite the count of 400.
    ModuleImage.rxWords.fill(0x2211);
    UnpackHartBytes(quint16(400));
    QCOMPARE(ModuleImage.rxBytes.back(), quint8(0x11));
    QCOMPARE(ModuleImage.rxBytes[23], quint8(0x22));
}

QTEST_APPLESS_MAIN(TestHartBytes)
#include "tst_hartbytes.moc"
