// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/trafficcounters.h"
#include "diagnostics/traffic/trafficcsv.h"
#include "diagnostics/traffic/trafficframes.h"
#include "link/linklibrary.h"
#include "link/traffic.h"

#include <QTest>

// The bytes on the wire in the traffic monitor: what each reply's frame says is wrong with it,
// and how the link layer takes the bytes from a library that hands them over.
class TestTrafficFrames : public QObject
{
    Q_OBJECT
private slots:
    // Clears the sink and binds empty entry points so the fake library does not carry into the
    // next test.
    void cleanup();
    void classify_data();
    void classify();
    void hex();
    void countersTallyTheFrames();
    void libraryListenerFillsTheRecords();
};

Q_DECLARE_METATYPE(FrameFault)
Q_DECLARE_METATYPE(TrafficRecord)

namespace {
// Hex text to bytes; an empty string gives an empty frame.
std::vector<quint8> bytes(const char *hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return { raw.begin(), raw.end() };
}

// A read of 3 registers from 1024 at station 1, as the tool sends it.
TrafficRecord readRecord(const char *reply, bool framesKnown = true)
{
    TrafficRecord record;
    record.station = 1;
    record.function = 3;
    record.first = 1024;
    record.count = 3;
    // framesKnown false means the library handed over no bytes; such a record is never given a
    // frame fault.
    record.framesKnown = framesKnown;
    record.request = bytes("01030400000304FB");
    record.reply = bytes(reply);
    return record;
}

// A library whose transaction hands fixed bytes to the listener it was given.
kalvex_frame_listener_fn fakeListener = nullptr;
// Listener and context last given to fakeListen; null means the link layer took the listener back.
void *fakeContext = nullptr;

void KALVEX_CALL fakeListen(kalvex_frame_listener_fn listener, void *context)
{
    fakeListener = listener;
    fakeContext = context;
}

int32_t KALVEX_CALL fakeTransaction(uint8_t, uint8_t, uint16_t, uint16_t, uint16_t *)
{
    static const uint8_t request[] = { 0x01, 0x03, 0x04, 0x00, 0x00, 0x03, 0x04, 0xFB };
    static const uint8_t reply[] = { 0x01, 0x83, 0x02, 0xC0, 0xF1 };
    if (fakeListener) {
        // Hands the listener a read request and an exception reply before returning.
        const KalvexFrame frame { request, sizeof request, reply, sizeof reply, 10, 20 };
        fakeListener(&frame, fakeContext);
    }
    // The result is 2 whatever the arguments, and the tap passes it through unchanged.
    return 2;
}
} // namespace

void TestTrafficFrames::cleanup()
{
    SetTrafficSink(nullptr);
    BindLinkLibrary({});
}

void TestTrafficFrames::classify_data()
{
    QTest::addColumn<TrafficRecord>("record");
    QTest::addColumn<FrameFault>("fault");
    // 01 03 06 0000 0000 1234 with its check.
    QTest::newRow("answered") << readRecord("0103060000000012342C02") << FrameFault::None;
    // Without bytes there is nothing to judge, so no fault rather than NoReply.
    QTest::newRow("bytes not known") << readRecord("", false) << FrameFault::None;
    QTest::newRow("nothing came") << readRecord("") << FrameFault::NoReply;
    QTest::newRow("too few for a frame") << readRecord("0103") << FrameFault::Short;
    // A read of 3 registers needs 11 bytes: station, function, byte count, 6 data bytes and the
    // 2-byte check; only 7 came.
    QTest::newRow("cut off after 7 of 11") << readRecord("01030600000000") << FrameFault::Short;
    QTest::newRow("bad check") << readRecord("0103060000000012342C03") << FrameFault::Crc;
    QTest::newRow("another station")
        << readRecord("02030600000000123438F2") << FrameFault::WrongStation;
    QTest::newRow("another function")
        << readRecord("0110040000038138") << FrameFault::WrongFunction;
    // Function 0x83 is 3 with the high bit set, the Modbus exception form, so it is an exception,
    // not a wrong function.
    QTest::newRow("exception") << readRecord("018302C0F1") << FrameFault::Exception;
}

void TestTrafficFrames::classify()
{
    QFETCH(TrafficRecord, record);
    QFETCH(FrameFault, fault);
    QCOMPARE(ClassifyFrame(record), fault);
}

void TestTrafficFrames::hex()
{
    QCOMPARE(FrameHex(bytes("0103ff0a")), QStringLiteral("01 03 FF 0A"));
    // An empty frame prints as an empty string.
    QCOMPARE(FrameHex({}), QString());
    // The journal's last two columns.
    const QString line = TrafficCsvLine(readRecord("018302C0F1"), Rfc4180Csv);
    QVERIFY2(line.endsWith(QStringLiteral(",01 03 04 00 00 03 04 FB,01 83 02 C0 F1")),
             qPrintable(line));
}

void TestTrafficFrames::countersTallyTheFrames()
{
    TrafficCounters counters;
    counters.add(readRecord("018302C0F1"));
    counters.add(readRecord(""));
    counters.add(readRecord("", false));
    QCOMPARE(counters.requests, 3);
    // Only records with known bytes are framed and get a fault slot; the third adds to requests
    // alone.
    QCOMPARE(counters.framed, 2);
    QCOMPARE(counters.frameFaults[std::size_t(FrameFault::Exception)], 1);
    QCOMPARE(counters.frameFaults[std::size_t(FrameFault::NoReply)], 1);
    // Neither framed reply was good, so the None slot stays 0.
    QCOMPARE(counters.frameFaults[std::size_t(FrameFault::None)], 0);
}

void TestTrafficFrames::libraryListenerFillsTheRecords()
{
    KalvexEntryPoints entryPoints {};
    entryPoints.invoke_modb = &fakeTransaction;
    BindLinkLibrary(entryPoints);
    BindFrameListener(&fakeListen);
    std::vector<TrafficRecord> records;
    SetTrafficSink([&records](const TrafficRecord &record) { records.push_back(record); });
    // Setting the sink handed the listener to the library.
    QVERIFY(fakeListener);
    uint16_t value = 0;
    QCOMPARE(LinkLibrary().invoke_modb(1, 3, 1024, 3, &value), 2);
    QCOMPARE(records.size(), std::size_t(1));
    QVERIFY(records[0].framesKnown);
    QCOMPARE(FrameHex(records[0].request), QStringLiteral("01 03 04 00 00 03 04 FB"));
    QCOMPARE(FrameHex(records[0].reply), QStringLiteral("01 83 02 C0 F1"));

    // No one watching: the listener is taken away from the library too.
    SetTrafficSink(nullptr);
    QVERIFY(!fakeListener);

    // A library without the listener: records come all the same, without bytes.
    BindLinkLibrary(entryPoints);
    SetTrafficSink([&records](const TrafficRecord &record) { records.push_back(record); });
    QCOMPARE(LinkLibrary().invoke_modb(1, 3, 1024, 3, &value), 2);
    QCOMPARE(records.size(), std::size_t(2));
    QVERIFY(!records[1].framesKnown);
    QVERIFY(records[1].request.empty());
}

QTEST_APPLESS_MAIN(TestTrafficFrames)
#include "tst_trafficframes.moc"
