// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting the bytes the module hears into frames: by the silent interval, and around noise.
#include "sim/rtuframe.h"
#include "sim/rtuframer.h"

#include <QTest>

#include <random>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Clock = sim::RtuFramer::Clock;

namespace {

// Feeds RtuFramer timed pieces of received bytes and checks the frames and discards it emits, with
// a test-driven clock and a silent interval of 2 ms. Each case moves a fake time point forward and
// calls tick before receive, so a pause longer than the interval can close whatever is held. It
// drains takeEvents after every step and finally ticks at nextWake to flush what waits for
// silence. Events are turned into strings such as "frame <hex>" or "bad-crc <hex>", so a whole
// sequence compares as one QStringList.
constexpr auto Interval = std::chrono::milliseconds(2);

Bytes withCrc(Bytes frame)
{
    const uint16_t crc = sim::rtu::crc16(frame);
    frame.push_back(uint8_t(crc & 0xFF));
    frame.push_back(uint8_t(crc >> 8));
    return frame;
}

// Concatenation, used to put frames and noise back to back with no pause between them.
Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes readRequest = withCrc({ 0x01, 0x03, 0x04, 0x00, 0x00, 0x03 });
const Bytes writeRequest = withCrc({ 0x01, 0x10, 0x01, 0x10, 0x00, 0x01, 0x02, 0x03, 0xE8 });
const Bytes otherFunction = withCrc({ 0x01, 0x05, 0x00, 0x01, 0xFF, 0x00 });
// Same body as otherFunction, but with a CRC that does not match it.
const Bytes otherFunctionBadCrc = Bytes { 0x01, 0x05, 0x00, 0x01, 0xFF, 0x00, 0x12, 0x34 };

QString hex(const Bytes &bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex());
}

QString frame(const Bytes &bytes)
{
    return "frame " + hex(bytes);
}

QString discarded(const char *reason, const Bytes &bytes)
{
    return QString::fromLatin1(reason) + " " + hex(bytes);
}

// Frames print as "frame" plus hex and discards print their reason plus hex, so a wrong reason
// fails the comparison just as wrong bytes do.
QStringList describe(const std::vector<sim::RtuFramer::Event> &events)
{
    QStringList result;
    for (const auto &event : events)
        result << (event.kind == sim::RtuFramer::Event::Kind::Frame
                       ? frame(event.bytes)
                       : discarded(event.reason, event.bytes));
    return result;
}

// Bytes that arrive together, `gapMs` after the ones before.
struct Piece
{
    Bytes bytes;
    // Milliseconds since the previous piece; the first piece's gap is counted from time zero.
    int gapMs = 0;
};

} // namespace

// Lets QList<Piece> serve as a column of the data-driven test.
Q_DECLARE_METATYPE(QList<Piece>)

class TestRtuFramer : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void takesARequestBeforeThePause();
    void givesUpStreamedNoiseAsItComes();
};

void TestRtuFramer::frames_data()
{
    QTest::addColumn<QList<Piece>>("pieces");
    QTest::addColumn<QStringList>("events");

    const Bytes noise { 0x55, 0xAA };
    const Bytes firstHalf(readRequest.begin(), readRequest.begin() + 4);
    const Bytes secondHalf(readRequest.begin() + 4, readRequest.end());

    QTest::newRow("a read") << QList<Piece> { { readRequest } }
                            << QStringList { frame(readRequest) };
    // The second half comes 1 ms later, under the 2 ms interval, so the two pieces join into one
    // write.
    QTest::newRow("a write in two pieces without a pause")
        << QList<Piece> { { Bytes(writeRequest.begin(), writeRequest.begin() + 5) },
                          { Bytes(writeRequest.begin() + 5, writeRequest.end()), 1 } }
        << QStringList { frame(writeRequest) };
    // The 5 ms gap ends the first half before it is whole, and the second half is then dropped on
    // its own; both are reported as incomplete.
    QTest::newRow("a read cut by a pause")
        << QList<Piece> { { firstHalf }, { secondHalf, 5 } }
        << QStringList { discarded("incomplete", firstHalf), discarded("incomplete", secondHalf) };
    QTest::newRow("two reads back to back")
        << QList<Piece> { { readRequest + readRequest } }
        << QStringList { frame(readRequest), frame(readRequest) };
    // Leading noise is discarded as a bad CRC, and the read behind it is still found within the
    // same piece.
    QTest::newRow("noise, then a read without a pause")
        << QList<Piece> { { noise + readRequest } }
        << QStringList { discarded("bad-crc", noise), frame(readRequest) };
    QTest::newRow("noise, a pause, a read")
        << QList<Piece> { { noise }, { readRequest, 5 } }
        << QStringList { discarded("bad-crc", noise), frame(readRequest) };
    QTest::newRow("a read, then noise without a pause")
        << QList<Piece> { { readRequest + noise } }
        << QStringList { frame(readRequest), discarded("bad-crc", noise) };
    // Another function has no length in its header, so it is delivered only once the interval
    // passes with nothing new.
    QTest::newRow("another function between pauses")
        << QList<Piece> { { otherFunction } } << QStringList { frame(otherFunction) };
    QTest::newRow("another function in two pieces without a pause")
        << QList<Piece> { { Bytes(otherFunction.begin(), otherFunction.begin() + 3) },
                          { Bytes(otherFunction.begin() + 3, otherFunction.end()), 1 } }
        << QStringList { frame(otherFunction) };
    // The read right behind another function is still split off as a frame of its own.
    QTest::newRow("another function, then a read without a pause")
        << QList<Piece> { { otherFunction + readRequest } }
        << QStringList { frame(otherFunction), frame(readRequest) };
    QTest::newRow("another function, a pause, a read")
        << QList<Piece> { { otherFunction }, { readRequest, 5 } }
        << QStringList { frame(otherFunction), frame(readRequest) };
    // When another function's CRC fails, its bytes are discarded and the read after them is still
    // framed.
    QTest::newRow("another function with a bad CRC, then a read")
        << QList<Piece> { { otherFunctionBadCrc + readRequest } }
        << QStringList { discarded("bad-crc", otherFunctionBadCrc), frame(readRequest) };
    QTest::newRow("a read, then another function without a pause")
        << QList<Piece> { { readRequest + otherFunction } }
        << QStringList { frame(readRequest), frame(otherFunction) };
    Bytes badRead = readRequest;
    badRead.back() ^= 0x01;
    // A read whose CRC fails is discarded as one event of all 8 bytes, not byte by byte.
    QTest::newRow("a read with a bad CRC, then a read")
        << QList<Piece> { { badRead + readRequest } }
        << QStringList { discarded("bad-crc", badRead), frame(readRequest) };
}

void TestRtuFramer::frames()
{
    QFETCH(QList<Piece>, pieces);
    QFETCH(QStringList, events);
    sim::RtuFramer framer(Interval);
    Clock::time_point now {};
    std::vector<sim::RtuFramer::Event> seen;
    for (const Piece &piece : pieces) {
        // tick comes before receive so that the gap is seen before the new bytes join anything
        // held.
        now += std::chrono::milliseconds(piece.gapMs);
        framer.tick(now);
        framer.receive(piece.bytes, now);
        for (auto &event : framer.takeEvents())
            seen.push_back(std::move(event));
    }
    const auto wake = framer.nextWake();
    if (wake) {
        // Whatever still waits is due exactly one interval after the last bytes arrived.
        QCOMPARE(*wake, now + Interval);
        // One microsecond early, the framer must neither emit anything nor move its wake time.
        framer.tick(*wake - std::chrono::microseconds(1));
        QCOMPARE(framer.nextWake(), wake);
        framer.tick(*wake);
    }
    for (auto &event : framer.takeEvents())
        seen.push_back(std::move(event));
    QCOMPARE(describe(seen), events);
    // Once flushed, nothing is left waiting for silence.
    QCOMPARE(framer.nextWake(), std::nullopt);
}

void TestRtuFramer::takesARequestBeforeThePause()
{
    // A request whose header tells its length is served without waiting for the pause; one
    // of another function has only the pause to end it.
    sim::RtuFramer framer(Interval);
    const Clock::time_point start {};
    // A read's length is known from its header, so it is emitted at once and no wake is scheduled.
    framer.receive(readRequest, start);
    QCOMPARE(describe(framer.takeEvents()), QStringList { frame(readRequest) });
    QCOMPARE(framer.nextWake(), std::nullopt);

    framer.receive(otherFunction, start);
    // Nothing yet: a frame of another function can only end at the pause.
    QCOMPARE(describe(framer.takeEvents()), QStringList());
    framer.tick(start + Interval);
    QCOMPARE(describe(framer.takeEvents()), QStringList { frame(otherFunction) });
}

void TestRtuFramer::givesUpStreamedNoiseAsItComes()
{
    // 32 KiB of noise without a pause, then a read at its end: the noise is given up while it
    // streams in (only a bounded tail and run wait for the pause) and the read is found.
    constexpr size_t noiseLength = 32 * 1024;
    // A fixed seed makes the noise, and so the outcome, the same on every run.
    std::mt19937 random(280);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes noise(noiseLength);
    for (uint8_t &b : noise)
        b = uint8_t(byte(random));

    sim::RtuFramer framer(Interval);
    const Clock::time_point start {};
    std::vector<sim::RtuFramer::Event> events;
    const auto take = [&] {
        for (auto &event : framer.takeEvents())
            events.push_back(std::move(event));
    };
    const auto discardedBytes = [&] {
        size_t total = 0;
        for (const auto &event : events) {
            if (event.kind == sim::RtuFramer::Event::Kind::Discarded)
                total += event.bytes.size();
        }
        return total;
    };
    // Sixty-four chunks of 512 bytes, all at the same time point, so no pause ever ends the noise.
    for (size_t at = 0; at < noise.size(); at += 512) {
        framer.receive(
            Bytes(noise.begin() + std::ptrdiff_t(at), noise.begin() + std::ptrdiff_t(at + 512)),
            start);
        take();
    }
    // The framer may hold at most MaxHeld bytes plus a discard run of up to MaxDiscardRun, so
    // everything beyond that must already have been given up while streaming.
    QVERIFY(discardedBytes()
            >= noiseLength - sim::RtuFramer::MaxHeld - sim::RtuFramer::MaxDiscardRun);

    framer.receive(readRequest, start);
    // The pause flushes the held tail of the noise along with the read at its end.
    framer.tick(start + Interval);
    take();
    QStringList frames;
    // However long the noise, no single discard event may exceed MaxDiscardRun bytes.
    for (const auto &event : events) {
        if (event.kind == sim::RtuFramer::Event::Kind::Frame)
            frames << frame(event.bytes);
        else
            QVERIFY(event.bytes.size() <= sim::RtuFramer::MaxDiscardRun);
    }
    QCOMPARE(frames, QStringList { frame(readRequest) });
    // The discards add up to exactly the noise's length, so the read lost none of its bytes to
    // them.
    QCOMPARE(discardedBytes(), noiseLength);
}

QTEST_GUILESS_MAIN(TestRtuFramer)
#include "tst_rtuframer.moc"
