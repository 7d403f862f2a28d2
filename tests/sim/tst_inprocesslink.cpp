// SPDX-License-Identifier: GPL-3.0-or-later
// The in-process binding: the result codes a window test sees, and the record it checks.
#include "kalvex/kalvex.h"
#include "sim/inprocesslink.h"

#include <QTest>

#include <array>
#include <memory>
#include <stdexcept>

using sim::InProcessLink;
using sim::LinkCall;

namespace {

// Fill value that shows which buffer words a call wrote and which it left alone.
constexpr uint16_t Sentinel = 0xBEEF;

} // namespace

class TestInProcessLink : public QObject
{
    Q_OBJECT

private slots:
    // Opens COM1 at 19200 baud, parity 2, which is what the default module answers on. The
    // time-out is 500 ms, and the recorded calls are cleared so each test sees only its own.
    void init();
    void cleanup();

    void readsAndWrites();
    void faultsGiveTheirCodes_data();
    void faultsGiveTheirCodes();
    void lostTriggerAcknowledgement();
    void argumentsCheckedAsByTheLibrary_data();
    void argumentsCheckedAsByTheLibrary();
    void otherLinkSettingsGetNoAnswer_data();
    void otherLinkSettingsGetNoAnswer();
    void restartedModuleAnswersItsNewStation();
    void delayAdvancesTheClock_data();
    void delayAdvancesTheClock();
    void failNextQueuesCodes();
    void initCommResultPerPort();
    void recordsEveryCall();
    void oneLinkAtATime();

private:
    // Function 3 reads holding registers and 16 writes several registers, as in Modbus. Station 1
    // is the default module.
    int32_t read(uint16_t first, uint16_t count, uint16_t *data, uint8_t station = 1)
    {
        return kalvex.invoke_modb(station, 3, first, count, data);
    }
    int32_t write(uint16_t first, std::vector<uint16_t> values, uint8_t station = 1)
    {
        return kalvex.invoke_modb(station, 16, first, uint16_t(values.size()), values.data());
    }

    // Made anew in init() and destroyed in cleanup(). The entry points reach whichever link exists
    // at the time of the call.
    std::unique_ptr<InProcessLink> link;
    // The table is taken once and still used after `link` is reset and rebuilt, as oneLinkAtATime
    // shows.
    KalvexEntryPoints kalvex = InProcessLink::entryPoints();
};

void TestInProcessLink::init()
{
    link = std::make_unique<InProcessLink>();
    QCOMPARE(kalvex.init_comm("COM1", 19200, 2), 0);
    kalvex.SetTout(500);
    link->clearCalls();
}

void TestInProcessLink::cleanup()
{
    link.reset();
}

void TestInProcessLink::readsAndWrites()
{
    // Reads three words into a four-word buffer. The fourth keeps the sentinel, so a read writes
    // exactly `count` words.
    QCOMPARE(write(272, { 1500, 1, 2 }), 0);
    std::array<uint16_t, 4> data;
    data.fill(Sentinel);
    QCOMPARE(read(272, 3, data.data()), 0);
    QCOMPARE(data, (std::array<uint16_t, 4> { 1500, 1, 2, Sentinel }));
}

void TestInProcessLink::faultsGiveTheirCodes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("moduleServed");

    // 14 stands for no reply within the time-out, Modbus exceptions 2 and 6 come back as
    // themselves, 9 becomes KALVEX_BAD_REPLY, and a CRC fault gives 17. moduleServed tells whether
    // register 272 took 1500 or kept its default of 1000.
    QTest::newRow("silence") << "silence on" << 14 << false;
    QTest::newRow("exception 6") << "exception 6 1" << 6 << false;
    QTest::newRow("exception 2") << "exception 2 1" << 2 << false;
    QTest::newRow("exception 9, not a Modbus code")
        << "exception 9 1" << int(KALVEX_BAD_REPLY) << false;
    QTest::newRow("crc") << "crc 1" << 17 << true;
    QTest::newRow("garbage") << "garbage 1" << int(KALVEX_BAD_REPLY) << true;
    QTest::newRow("late beyond the time-out") << "late 600 1" << 14 << true;
}

void TestInProcessLink::faultsGiveTheirCodes()
{
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(bool, moduleServed);
    QCOMPARE(link->command(command.toStdString()), "ok");
    QCOMPARE(write(272, { 1500, 1, 2 }), code);
    QCOMPARE(*link->module().peek(272), moduleServed ? 1500 : 1000);

    // A read under the same fault (armed again: most are used up) leaves the buffer alone.
    QCOMPARE(link->command(command.toStdString()), "ok");
    std::array<uint16_t, 3> data;
    data.fill(Sentinel);
    QCOMPARE(read(1024, 3, data.data()), code);
    QCOMPARE(data, (std::array<uint16_t, 3> { Sentinel, Sentinel, Sentinel }));

    // Silence stays on until switched off. After that, the same read succeeds.
    QCOMPARE(link->command("silence off"), "ok");
    QCOMPARE(read(1024, 3, data.data()), 0);
}

// Only the write of the HART trigger loses its acknowledgement, and the module acts on it: the
// modem is busy, so the master's second try is refused as busy.
void TestInProcessLink::lostTriggerAcknowledgement()
{
    // One lost acknowledgement: the header write succeeds, and the trigger write returns 17
    // although the module took it. Register 768 then reads 1, and a repeated trigger gets
    // exception 6.
    QCOMPARE(link->command("hart-lost-ack 1"), "ok");
    QCOMPARE(write(292, { 0, 1, 0 }), 0);
    QCOMPARE(write(295, { 0xAAAA }), 17);
    std::array<uint16_t, 1> state {};
    QCOMPARE(read(768, 1, state.data()), 0);
    QCOMPARE(state[0], 1);
    QCOMPARE(write(295, { 0xAAAA }), 6);
}

void TestInProcessLink::argumentsCheckedAsByTheLibrary_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("withBuffer");
    QTest::addColumn<int>("code");

    // Functions 5 and 6 give 15. A read of 125 passes the count check but fails with exception 2
    // at address 2000. A read of 126 or a write of 124 gives 16, since Modbus allows at most 125
    // registers per read and 123 per write. A zero count, a missing buffer, broadcast station 0
    // and station 248 are invalid requests.
    QTest::newRow("function 5") << 1 << 5 << 1 << true << 15;
    QTest::newRow("function 6") << 1 << 6 << 1 << true << 15;
    QTest::newRow("read of 125 beyond the map") << 1 << 3 << 125 << true << 2;
    QTest::newRow("read of 126") << 1 << 3 << 126 << true << 16;
    QTest::newRow("write of 124") << 1 << 16 << 124 << true << 16;
    QTest::newRow("read of 0") << 1 << 3 << 0 << true << int(KALVEX_INVALID_REQUEST);
    QTest::newRow("no buffer") << 1 << 3 << 3 << false << int(KALVEX_INVALID_REQUEST);
    QTest::newRow("broadcast") << 0 << 16 << 1 << true << int(KALVEX_INVALID_REQUEST);
    QTest::newRow("station 248") << 248 << 3 << 1 << true << int(KALVEX_INVALID_REQUEST);
}

void TestInProcessLink::argumentsCheckedAsByTheLibrary()
{
    QFETCH(int, station);
    QFETCH(int, function);
    QFETCH(int, count);
    QFETCH(bool, withBuffer);
    QFETCH(int, code);
    // The buffer is one word longer than the count and filled with 272. It must come back
    // untouched, since every row here is a refused call.
    std::vector<uint16_t> data(size_t(count) + 1, 272);
    QCOMPARE(kalvex.invoke_modb(uint8_t(station), uint8_t(function), 2000, uint16_t(count),
                                withBuffer ? data.data() : nullptr),
             code);
    QCOMPARE(data, std::vector<uint16_t>(data.size(), 272));
}

void TestInProcessLink::otherLinkSettingsGetNoAnswer_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("code");

    // A module answers only when the station, baud and parity all match its own settings; every
    // other combination gets 14. Register 257 holds the station number, so a successful read
    // returns it.
    QTest::newRow("the module's settings") << 1 << 19200 << 2 << 0;
    QTest::newRow("station 2") << 2 << 19200 << 2 << 14;
    QTest::newRow("9600 baud") << 1 << 9600 << 2 << 14;
    QTest::newRow("no parity") << 1 << 19200 << 0 << 14;
    QTest::newRow("second module's settings") << 17 << 9600 << 1 << 0;
    QTest::newRow("second module, Even") << 17 << 9600 << 2 << 14;
    QTest::newRow("second module, first one's speed") << 17 << 19200 << 1 << 14;
    QTest::newRow("first module, second one's settings") << 1 << 9600 << 1 << 14;
}

void TestInProcessLink::otherLinkSettingsGetNoAnswer()
{
    QFETCH(int, station);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, code);
    // A second module on the same line, at station 17, 9600 baud, odd parity.
    link->addModule().loadNonVolatile({ { 257, 17 }, { 258, 96 }, { 259, 1 } });
    QCOMPARE(kalvex.init_comm("COM1", baud, uint8_t(parity)), 0);
    uint16_t value = Sentinel;
    QCOMPARE(read(257, 1, &value, uint8_t(station)), code);
    QCOMPARE(value, code == 0 ? uint16_t(station) : Sentinel);
}

void TestInProcessLink::restartedModuleAnswersItsNewStation()
{
    // The new station 5 and speed code 96 take effect only after the 0xAAAA restart. No reply
    // comes during the restart. Afterwards, station 1 and station 5 at 19200 baud get no reply
    // either, and only station 5 at 9600 baud answers.
    QCOMPARE(write(257, { 5 }), 0);
    QCOMPARE(write(258, { 96 }), 0);
    QCOMPARE(write(1911, { 0xAAAA }), 0);
    uint16_t value = Sentinel;
    QCOMPARE(read(1024, 1, &value), 14);
    link->module().advance(sim::VirtualModule::DefaultRestartMs);
    QCOMPARE(read(1024, 1, &value), 14);
    QCOMPARE(read(1024, 1, &value, 5), 14);
    QCOMPARE(kalvex.init_comm("COM1", 9600, 2), 0);
    QCOMPARE(read(1024, 1, &value, 5), 0);
}

void TestInProcessLink::delayAdvancesTheClock_data()
{
    QTest::addColumn<QString>("fault"); // %1 stands for the milliseconds
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("elapsedMs");

    // A delay equal to the time-out still gets its reply. The clock moves by the delay, but by no
    // more than the 500 ms time-out, so a 501 ms delay advances it by 500.
    QTest::newRow("within the time-out") << "delay %1" << 200 << 0 << 200;
    QTest::newRow("at the time-out") << "delay %1" << 500 << 0 << 500;
    QTest::newRow("beyond the time-out") << "delay %1" << 501 << 14 << 500;
    QTest::newRow("late, within the time-out") << "late %1 1" << 200 << 0 << 200;
    QTest::newRow("late, beyond the time-out") << "late %1 1" << 501 << 14 << 500;
}

void TestInProcessLink::delayAdvancesTheClock()
{
    QFETCH(QString, fault);
    QFETCH(int, delayMs);
    QFETCH(int, code);
    QFETCH(int, elapsedMs);
    QCOMPARE(link->command(fault.arg(delayMs).toStdString()), "ok");
    const uint64_t before = link->module().now();
    QCOMPARE(write(272, { 20, 0, 0 }), code);
    QCOMPARE(link->module().now() - before, uint64_t(elapsedMs));
    // A late reply is lost, the write is done all the same.
    QCOMPARE(*link->module().peek(272), 20);
}

void TestInProcessLink::failNextQueuesCodes()
{
    // Queued codes are used in order: two calls get 14, then one gets 9. Failed calls touch
    // neither the module nor the buffer, and each one is still recorded with its result.
    link->failNext(2, 14);
    link->failNext(1, 9);
    std::array<uint16_t, 3> data;
    data.fill(Sentinel);
    QCOMPARE(read(1024, 3, data.data()), 14);
    QCOMPARE(read(1024, 3, data.data()), 14);
    QCOMPARE(write(272, { 20, 0, 0 }), 9);
    QCOMPARE(*link->module().peek(272), 1000);
    QCOMPARE(data, (std::array<uint16_t, 3> { Sentinel, Sentinel, Sentinel }));
    QCOMPARE(read(1024, 3, data.data()), 0);

    QList<int> results;
    for (const LinkCall &call : link->invokes())
        results.append(call.result);
    QCOMPARE(results, (QList<int> { 14, 14, 9, 0 }));
}

void TestInProcessLink::initCommResultPerPort()
{
    // The forced result 20 applies only to COM3 and leaves the port closed. An empty or null port
    // name then opens with 0.
    link->setInitCommResult("COM3", 20);
    QCOMPARE(kalvex.init_comm("COM3", 19200, 2), 20);
    QVERIFY(!link->portOpen());
    uint16_t value = Sentinel;
    QCOMPARE(read(1024, 1, &value), int(KALVEX_PORT_NOT_OPEN));
    QCOMPARE(value, Sentinel);

    QCOMPARE(kalvex.init_comm("", 19200, 2), 0);
    QCOMPARE(kalvex.init_comm(nullptr, 19200, 2), 0);
    QCOMPARE(read(1024, 1, &value), 0);
}

void TestInProcessLink::recordsEveryCall()
{
    QCOMPARE(kalvex.init_comm("COM2", 19200, 2), 0);
    kalvex.SetTout(100);
    // The 0 is recorded as a call but does not change timeoutMs(), which stays 100.
    kalvex.SetTout(0);
    QCOMPARE(link->timeoutMs(), 100);
    QCOMPARE(write(272, { 100, 1, 0 }), 0);
    std::array<uint16_t, 3> data {};
    QCOMPARE(read(272, 3, data.data()), 0);
    QCOMPARE(read(8, 1, data.data()), 2);
    QCOMPARE(kalvex.EnumParameters(), 0);

    const std::vector<LinkCall> &calls = link->calls();
    QCOMPARE(calls.size(), 7u);
    QCOMPARE(calls[0].kind, LinkCall::Kind::InitComm);
    QCOMPARE(calls[0].port, "COM2");
    QCOMPARE(calls[0].baud, 19200);
    QCOMPARE(calls[0].parity, 2);
    QCOMPARE(calls[0].result, 0);
    QCOMPARE(calls[1].kind, LinkCall::Kind::SetTout);
    QCOMPARE(calls[1].timeout, 100);
    QCOMPARE(calls[2].timeout, 0);
    QCOMPARE(calls[3].kind, LinkCall::Kind::InvokeModb);
    QCOMPARE(calls[3].function, 16);
    QCOMPARE(calls[3].first, 272);
    QCOMPARE(calls[3].count, 3);
    QCOMPARE(calls[3].values, (std::vector<uint16_t> { 100, 1, 0 }));
    QCOMPARE(calls[4].function, 3);
    QCOMPARE(calls[4].values, (std::vector<uint16_t> { 100, 1, 0 }));
    // The read of register 8 fails with exception 2 and records no values. invokes() holds only
    // the three InvokeModb entries, while calls() holds all seven.
    QCOMPARE(calls[5].result, 2);
    QVERIFY(calls[5].values.empty());
    QCOMPARE(calls[6].kind, LinkCall::Kind::EnumParameters);
    QCOMPARE(link->invokes().size(), 3u);

    link->clearCalls();
    QVERIFY(link->calls().empty());
}

void TestInProcessLink::oneLinkAtATime()
{
    // A second link cannot exist alongside the first. With none at all, reads report
    // KALVEX_PORT_NOT_OPEN and init_comm fails, until a new link is made.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, InProcessLink {});
    link.reset();
    uint16_t value = Sentinel;
    QCOMPARE(read(1024, 1, &value), int(KALVEX_PORT_NOT_OPEN));
    QVERIFY(kalvex.init_comm("COM1", 19200, 2) != 0);
    link = std::make_unique<InProcessLink>();
    QCOMPARE(kalvex.init_comm("COM1", 19200, 2), 0);
    QCOMPARE(read(1024, 1, &value), 0);
}

QTEST_GUILESS_MAIN(TestInProcessLink)
#include "tst_inprocesslink.moc"
