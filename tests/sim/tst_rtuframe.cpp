// SPDX-License-Identifier: GPL-3.0-or-later
// RTU framing on the module's side: finding requests in the received bytes, and the replies.
#include "sim/rtuframe.h"

#include <QTest>

#include <vector>

namespace rtu = sim::rtu;
using Bytes = std::vector<uint8_t>;

namespace {

// Checks the module-side RTU code against hand-built frames. It covers the CRC, the scanner that
// sorts a receive buffer into needing more bytes, a whole request, a bad CRC or another function,
// the decoder of a write request, and the encoders of replies, garbage replies and spoiled CRCs.
// Test frames are built by appending rtu::crc16 of a body, low byte first. Encoded frames are
// checked by recomputing that CRC over all but their last two bytes, then comparing the body as
// spaced lowercase hex.
Bytes withCrc(Bytes frame)
{
    const uint16_t crc = rtu::crc16(frame);
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

bool crcHolds(const Bytes &frame)
{
    // Rebuilds the frame from all but its last two bytes and compares; anything shorter than four
    // bytes counts as failing.
    return frame.size() >= 4 && withCrc({ frame.begin(), frame.end() - 2 }) == frame;
}

QByteArray hex(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))
        .toHex(' ');
}

} // namespace

class TestRtuFrame : public QObject
{
    Q_OBJECT

private slots:
    void crcOfAKnownFrame();
    void scan_data();
    void scan();
    void decodesAWrite();
    void flagsAWriteWhoseByteCountDisagrees();
    void replies_data();
    void replies();
    void garbageIsWellFramedNonsense();
    void spoiledCrcFails();
};

void TestRtuFrame::crcOfAKnownFrame()
{
    const Bytes frame { 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A };
    // The expected CRC is a fixed known value for this read of ten registers, and it sits in the
    // frame low byte first.
    QCOMPARE(hex(withCrc(frame)), QByteArray("01 03 00 00 00 0a c5 cd"));
}

void TestRtuFrame::scan_data()
{
    QTest::addColumn<Bytes>("buffer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length");

    // A read request's length is fixed by its function: six bytes plus the CRC, 8 in all.
    const Bytes read = withCrc({ 0x01, 0x03, 0x04, 0x00, 0x00, 0x03 });
    // The byte count at index 6 (4 here) sets the write's length: 7 header bytes + 4 data bytes +
    // 2 CRC bytes = 13.
    const Bytes write
        = withCrc({ 0x01, 0x10, 0x01, 0x10, 0x00, 0x02, 0x04, 0x03, 0xE8, 0x00, 0x01 });
    Bytes readThenMore = read;
    readThenMore.insert(readThenMore.end(), { 0x01, 0x03 });
    Bytes badRead = read;
    // Flipping one bit of the CRC's high byte spoils the frame without changing its length.
    badRead.back() ^= 0x01;
    const Bytes other = withCrc({ 0x01, 0x05, 0x00, 0x01, 0xFF, 0x00 });

    const int needMore = int(rtu::Scan::Kind::NeedMore);
    const int frame = int(rtu::Scan::Kind::Frame);
    const int badCrc = int(rtu::Scan::Kind::BadCrc);
    const int otherFunction = int(rtu::Scan::Kind::OtherFunction);
    QTest::newRow("one byte") << Bytes { 0x01 } << needMore << 0;
    QTest::newRow("part of a read") << Bytes(read.begin(), read.begin() + 7) << needMore << 0;
    QTest::newRow("a read") << read << frame << 8;
    // Bytes after a complete frame are not counted into its length.
    QTest::newRow("a read and the start of the next") << readThenMore << frame << 8;
    QTest::newRow("a read with a bad CRC") << badRead << badCrc << 0;
    // Six bytes stop just before the byte count, so the write's length cannot be known yet.
    QTest::newRow("a write header only")
        << Bytes(write.begin(), write.begin() + 6) << needMore << 0;
    QTest::newRow("a write without its CRC")
        << Bytes(write.begin(), write.end() - 2) << needMore << 0;
    QTest::newRow("a write") << write << frame << 13;
    // Its length is where the line falls quiet, which the bytes alone cannot tell.
    QTest::newRow("function 5") << other << otherFunction << 0;
    // The function byte alone is enough to report another function, even before the whole frame is
    // in.
    QTest::newRow("function 5, CRC not yet in")
        << Bytes(other.begin(), other.end() - 1) << otherFunction << 0;
}

void TestRtuFrame::scan()
{
    QFETCH(Bytes, buffer);
    QFETCH(int, kind);
    QFETCH(int, length);
    const rtu::Scan scan = rtu::scanRequest(buffer);
    QCOMPARE(int(scan.kind), kind);
    // Only a Frame carries a length; the other kinds are checked by kind alone.
    if (scan.kind == rtu::Scan::Kind::Frame)
        QCOMPARE(int(scan.length), length);
}

void TestRtuFrame::decodesAWrite()
{
    const Bytes frame
        = withCrc({ 0x07, 0x10, 0x01, 0x10, 0x00, 0x03, 0x06, 0x07, 0xD0, 0x00, 0x01, 0x00, 0x02 });
    const rtu::Request request = rtu::decodeRequest(frame);
    QCOMPARE(request.station, 7);
    QCOMPARE(request.function, 16);
    QCOMPARE(request.first, 272);
    QCOMPARE(request.count, 3);
    QCOMPARE(request.values, (std::vector<uint16_t> { 2000, 1, 2 }));
    QVERIFY(!request.malformed);
}

void TestRtuFrame::flagsAWriteWhoseByteCountDisagrees()
{
    // The header claims three registers but the byte count says 2, so only one word arrives; the
    // decoder keeps that word and marks the request malformed.
    const Bytes frame = withCrc({ 0x01, 0x10, 0x01, 0x10, 0x00, 0x03, 0x02, 0x07, 0xD0 });
    const rtu::Request request = rtu::decodeRequest(frame);
    QVERIFY(request.malformed);
    QCOMPARE(request.values, (std::vector<uint16_t> { 2000 }));
}

void TestRtuFrame::replies_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<sim::Reply>("reply");
    QTest::addColumn<QByteArray>("expected");

    // A read reply is station, function, byte count (two per value, here 6), then the values
    // big-endian; 0x4E20 is 20000.
    QTest::newRow("read") << 3 << sim::Reply::ok({ 0x0018, 0x0003, 0x4E20 })
                          << QByteArray("01 03 06 00 18 00 03 4e 20");
    // A write reply echoes the request's first register (1024 = 0x0400) and its count (3).
    QTest::newRow("write") << 16 << sim::Reply::ok() << QByteArray("01 10 04 00 00 03");
    // An exception reply sets the function's high bit, so 3 becomes 0x83 and 5 becomes 0x85, and
    // then gives the code.
    QTest::newRow("exception 2 to a read")
        << 3 << sim::Reply::exception(2) << QByteArray("01 83 02");
    QTest::newRow("exception 1 to function 5")
        << 5 << sim::Reply::exception(1) << QByteArray("01 85 01");
}

void TestRtuFrame::replies()
{
    QFETCH(int, function);
    QFETCH(sim::Reply, reply);
    QFETCH(QByteArray, expected);
    rtu::Request request;
    request.station = 1;
    request.function = uint8_t(function);
    request.first = 1024;
    request.count = 3;
    const Bytes frame = rtu::encodeReply(request, reply);
    QVERIFY(crcHolds(frame));
    // Compared without the two CRC bytes, which crcHolds has already checked.
    QCOMPARE(hex(Bytes(frame.begin(), frame.end() - 2)), expected);
}

void TestRtuFrame::garbageIsWellFramedNonsense()
{
    rtu::Request read;
    read.station = 1;
    read.function = 3;
    read.first = 1024;
    read.count = 3;
    const Bytes readGarbage = rtu::encodeGarbage(read);
    QVERIFY(crcHolds(readGarbage));
    // Garbage keeps the function and a valid CRC, so it passes framing. Its byte count is not the
    // 6 that three registers need, yet the frame's length agrees with the byte count it does give.
    QCOMPARE(readGarbage[1], 3);
    QVERIFY(readGarbage[2] != 6);
    QCOMPARE(readGarbage.size(), size_t(3 + readGarbage[2] + 2));

    rtu::Request write = read;
    write.function = 16;
    const Bytes writeGarbage = rtu::encodeGarbage(write);
    QVERIFY(crcHolds(writeGarbage));
    // A garbage write reply keeps the normal length of 8, but the low byte of its count differs
    // from the 3 requested.
    QCOMPARE(writeGarbage.size(), 8u);
    QVERIFY(writeGarbage[5] != 3);
}

void TestRtuFrame::spoiledCrcFails()
{
    rtu::Request request;
    request.station = 1;
    request.function = 3;
    request.count = 1;
    Bytes frame = rtu::encodeReply(request, sim::Reply::ok({ 7 }));
    QVERIFY(crcHolds(frame));
    // spoilCrc leaves a CRC that no longer matches the frame's body.
    rtu::spoilCrc(frame);
    QVERIFY(!crcHolds(frame));
}

QTEST_GUILESS_MAIN(TestRtuFrame)
#include "tst_rtuframe.moc"
