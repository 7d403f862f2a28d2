// SPDX-License-Identifier: GPL-3.0-or-later
// libkalvex against vk280-sim over a pty: the result codes the tool relies on, with faults.
#include "kalvexlibrary.h"
#include "ptyspeed.h"
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <cstdlib>

namespace {

// Every request goes to station 1. Functions 3 and 16 are the Modbus "read holding registers" and
// "write multiple registers" codes.
constexpr uint8_t station = 1;
constexpr uint8_t readFunction = 3;
constexpr uint8_t writeFunction = 16;
// A value the library must leave alone: a buffer still full of it after a failed call shows that
// nothing was written into it.
constexpr uint16_t sentinel = 0xBEEF;
constexpr uint16_t statusBlock = 1024; // 1024..1026, read-only
constexpr uint16_t operatingBlock = 272; // 272..274, read and write
// init restores this time-out before every test, so tests that shorten it need not set it back. It
// is also the limit under which a missing device must fail.
constexpr int normalTimeoutMs = 500;

} // namespace

// The library and the sim process live for the whole run. init restarts the sim only if a test
// stopped it and re-opens the port for every test. cleanup disarms the sim's faults.
class TestKalvexSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsWhatTheModuleHolds();
    void writesReachTheModule();
    void exceptionRepliesGiveTheirCode_data();
    void exceptionRepliesGiveTheirCode();
    void otherExceptionCodesAreBadReplies_data();
    void otherExceptionCodesAreBadReplies();
    void silenceGivesNoAnswerAfterTheTimeout_data();
    void silenceGivesNoAnswerAfterTheTimeout();
    void badCrcGivesCrcError();
    void framesAreHandedToTheListener_data();
    void framesAreHandedToTheListener();
    void garbageFailsAndTheLinkRecovers_data();
    void garbageFailsAndTheLinkRecovers();
    void lateReplyIsNotTakenForTheNext();
    void readSentAheadIsTakenByItsOwnRead_data();
    void readSentAheadIsTakenByItsOwnRead();
    void lateReplyWithinTheTimeoutIsOnlySlow();
    void lateWriteAcknowledgementIsNotTakenForAnother();
    void refusedRequestsSendNothing_data();
    void refusedRequestsSendNothing();
    void vanishedModuleGivesUnknownCodeThenReopens();
    void reopensTheDeviceWhenTheModuleComesBack_data();
    void reopensTheDeviceWhenTheModuleComesBack();
    void opensThePtyWithEveryParity_data();
    void opensThePtyWithEveryParity();
    void setsRatesWithoutTermiosCode();
    void portNames_data();
    void portNames();

private:
    // Reads `count` registers from `first`; the buffer holds one more as a guard.
    int32_t read(uint16_t first, uint16_t count, uint16_t *data)
    {
        // Returns invoke_modb's code: 0 on success, otherwise an exception or error code. On
        // failure the tests below expect `data` untouched.
        return kalvex->invoke_modb(station, readFunction, first, count, data);
    }
    // Asks the sim over its control channel, not over the link under test, so the answer is the
    // sim's own register as decimal text.
    QString simValue(int reg) { return sim->control(QStringLiteral("get %1").arg(reg)); }
    // Parity is an index: 0, 1 and 2 open, while 3 is refused (see portNames).
    bool openSim(uint8_t parity = 2)
    {
        return kalvex->init_comm(sim->linkPath().toLocal8Bit().constData(), 19200, parity) == 0;
    }
    // Waits until the sim has logged `lines` transactions; true if it did.
    bool waitForLogLines(qsizetype lines, int timeoutMs = 2000);
    // A good read succeeds and is the one transaction the sim logged after `linesBefore`.
    void verifyOnlyAGoodReadFollows(qsizetype linesBefore);

    // Entry points returned by loadKalvex; null until initTestCase has loaded the library.
    const KalvexEntryPoints *kalvex = nullptr;
    // Holds the sim's files for the whole run, since the sim is created inside it.
    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
};

bool TestKalvexSim::waitForLogLines(qsizetype lines, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The log is fetched anew on each pass, every 2 ms, until it is long enough or the deadline
    // passes.
    while (sim->logLines().size() < lines) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

void TestKalvexSim::verifyOnlyAGoodReadFollows(qsizetype linesBefore)
{
    std::array<uint16_t, 3> status {};
    // The status-block read is the probe; its log line names 1024. A request left behind by an
    // earlier call would show as an extra line or a wrong last line.
    QCOMPARE(read(statusBlock, 3, status.data()), 0);
    // The sim logs asynchronously, so the test waits before counting.
    QVERIFY(waitForLogLines(linesBefore + 1));
    const QStringList log = sim->logLines();
    // Exactly one line more, not at least one: anything else means an extra request went out.
    QCOMPARE(log.size(), linesBefore + 1);
    QVERIFY2(log.last().contains(QStringLiteral("1024")), qPrintable(log.last()));
}

void TestKalvexSim::initTestCase()
{
    QString error;
    kalvex = loadKalvex(&error);
    // A missing library fails the whole run with the loader's own message.
    QVERIFY2(kalvex, qPrintable(error));
    QVERIFY(dir.isValid());
    // The sim is only created here; init starts it before the first test.
    sim = std::make_unique<SimProcess>(dir.path());
}

void TestKalvexSim::init()
{
    // After a test that stopped the sim, a fresh one is started here.
    if (!sim->isRunning())
        QVERIFY2(sim->start(), qPrintable(sim->errorString()));
    // The port is opened anew for each test, which drops any state the previous test left in the
    // library.
    QVERIFY(openSim());
    kalvex->SetTout(normalTimeoutMs);
}

void TestKalvexSim::cleanup()
{
    // Faults left armed by a failed test must not spill into the next one.
    if (sim->isRunning())
        QCOMPARE(sim->control("clear"), QStringLiteral("ok"));
}

void TestKalvexSim::readsWhatTheModuleHolds()
{
    // A known value in 1026 lets the check at 568 show that the data really came from the sim.
    QCOMPARE(sim->control("set 1026 12345"), QStringLiteral("ok"));
    // Four elements for a three-register read: the fourth is the guard and must stay the sentinel,
    // showing nothing is written past `count`.
    std::array<uint16_t, 4> data;
    data.fill(sentinel);
    QCOMPARE(read(statusBlock, 3, data.data()), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(QString::number(data[i]), simValue(statusBlock + i));
    QCOMPARE(data[2], 12345);
    QCOMPARE(data[3], sentinel);
}

void TestKalvexSim::writesReachTheModule()
{
    // Distinct values, so registers written in the wrong order would show.
    std::array<uint16_t, 3> written { 1500, 1, 2 };
    QCOMPARE(kalvex->invoke_modb(station, writeFunction, operatingBlock, 3, written.data()), 0);
    QCOMPARE(simValue(272), QStringLiteral("1500"));
    QCOMPARE(simValue(273), QStringLiteral("1"));
    QCOMPARE(simValue(274), QStringLiteral("2"));

    std::array<uint16_t, 3> readBack {};
    QCOMPARE(read(operatingBlock, 3, readBack.data()), 0);
    // readBack starts zeroed, so a read that wrote nothing cannot equal `written`.
    QCOMPARE(readBack, written);
}

void TestKalvexSim::exceptionRepliesGiveTheirCode_data()
{
    QTest::addColumn<int>("code");
    // Codes 1..8 are the ones handed back unchanged as the result.
    for (int code = 1; code <= 8; ++code)
        QTest::addRow("exception %d", code) << code;
}

void TestKalvexSim::exceptionRepliesGiveTheirCode()
{
    QFETCH(int, code);
    QCOMPARE(sim->control(QStringLiteral("exception %1 1").arg(code)), QStringLiteral("ok"));
    std::array<uint16_t, 3> data;
    data.fill(sentinel);
    QCOMPARE(read(statusBlock, 3, data.data()), code);
    // On an exception reply the buffer is untouched. The next read succeeding shows the fault
    // covered a single reply.
    QCOMPARE(data, (std::array<uint16_t, 3> { sentinel, sentinel, sentinel }));
    QCOMPARE(read(statusBlock, 3, data.data()), 0);
}

void TestKalvexSim::otherExceptionCodesAreBadReplies_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    // Codes outside 1..8 are mapped: 11 to KALVEX_NO_ANSWER, the rest to KALVEX_BAD_REPLY. That
    // way 14 and 17 cannot pass for the library's own no-answer and CRC results (see the tests
    // below).
    QTest::newRow("9") << 9 << int(KALVEX_BAD_REPLY);
    // A gateway's word for a module that did not answer behind it.
    QTest::newRow("11, gateway target") << 11 << int(KALVEX_NO_ANSWER);
    QTest::newRow("14, like no answer") << 14 << int(KALVEX_BAD_REPLY);
    QTest::newRow("17, like a CRC error") << 17 << int(KALVEX_BAD_REPLY);
    QTest::newRow("255") << 255 << int(KALVEX_BAD_REPLY);
}

void TestKalvexSim::otherExceptionCodesAreBadReplies()
{
    // Only 1..8 may pass as the module's own code; the others would read as something else.
    QFETCH(int, code);
    QFETCH(int, result);
    QCOMPARE(sim->control(QStringLiteral("exception %1 1").arg(code)), QStringLiteral("ok"));
    uint16_t value = sentinel;
    QCOMPARE(read(statusBlock, 1, &value), result);
    QCOMPARE(value, sentinel);
    QCOMPARE(read(statusBlock, 1, &value), 0);
}

void TestKalvexSim::silenceGivesNoAnswerAfterTheTimeout_data()
{
    QTest::addColumn<QList<int>>("timeouts"); // given to SetTout in this order
    QTest::addColumn<bool>("reopen");
    QTest::addColumn<bool>("longerThan400");
    // longerThan400 separates the rows. A 100 ms time-out must return within 400 ms; a 500 ms one
    // must take longer. That shows the setting, not a default, is in force.
    QTest::newRow("100 ms") << QList<int> { 100 } << false << false;
    QTest::newRow("500 ms") << QList<int> { 500 } << false << true;
    QTest::newRow("100 ms kept across a re-open") << QList<int> { 100 } << true << false;
    // The 0 and negative values come after 100 and are ignored, so 100 ms must still apply.
    QTest::newRow("0 ignored") << QList<int> { 100, 0 } << false << false;
    QTest::newRow("negative ignored") << QList<int> { 100, -500 } << false << false;
}

void TestKalvexSim::silenceGivesNoAnswerAfterTheTimeout()
{
    QFETCH(QList<int>, timeouts);
    QFETCH(bool, reopen);
    QFETCH(bool, longerThan400);
    for (int timeout : timeouts)
        kalvex->SetTout(timeout);
    if (reopen)
        QVERIFY(openSim());
    // The first entry is the time-out expected to apply, since any later entries are the ignored
    // ones.
    const int timeoutMs = timeouts.first();
    QCOMPARE(sim->control("silence on"), QStringLiteral("ok"));
    uint16_t value = sentinel;
    QElapsedTimer clock;
    clock.start();
    // 14 is the no-answer result.
    QCOMPARE(read(statusBlock, 1, &value), 14);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(value, sentinel);
    QCOMPARE(elapsed > 400, longerThan400);
    // The window allows 10 ms early and up to 400 ms late, e.g. 90..499 ms for a 100 ms time-out.
    QVERIFY2(elapsed >= timeoutMs - 10 && elapsed < timeoutMs + 400,
             qPrintable(QString::number(elapsed)));

    QCOMPARE(sim->control("silence off"), QStringLiteral("ok"));
    // With silence off, the very next read succeeds: a time-out leaves the link usable.
    QCOMPARE(read(statusBlock, 1, &value), 0);
}

// kalvex_send_read puts the request on the line at once; the reply waits for the invoke_modb of
// the same read, and any other request goes only after it, over a line cleared of it.
void TestKalvexSim::readSentAheadIsTakenByItsOwnRead_data()
{
    QTest::addColumn<QString>("fault"); // a sim command before the sending
    QTest::addColumn<bool>("reopen"); // init_comm again between the sending and the read
    QTest::addColumn<int>("readFirst"); // the read that follows: 3 registers from here
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("logged"); // the first registers of the reads the sim logged

    QTest::newRow("its own read takes the reply")
        << "" << false << int(operatingBlock) << 0 << QList<int> { operatingBlock };
    QTest::newRow("another read waits for it, then asks")
        << "" << false << int(statusBlock) << 0 << QList<int> { operatingBlock, statusBlock };
    // init_comm between the sending and the read drops the pending reply, so the status read sends
    // its own request and the sim logs both.
    QTest::newRow("opening the port forgets it")
        << "" << true << int(statusBlock) << 0 << QList<int> { operatingBlock, statusBlock };
    // Under silence, the sent-ahead read returns 14 and is not sent again: the log holds one
    // request only.
    QTest::newRow("a silent module: its own read gets no answer")
        << "silence on" << false << int(operatingBlock) << 14 << QList<int> { operatingBlock };
}

void TestKalvexSim::readSentAheadIsTakenByItsOwnRead()
{
    QFETCH(QString, fault);
    QFETCH(bool, reopen);
    QFETCH(int, readFirst);
    QFETCH(int, code);
    QFETCH(QList<int>, logged);

    const kalvex_send_read_fn sendRead = kalvexSendRead();
    QVERIFY(sendRead);
    // Different values in the two blocks let the data check tell which block answered.
    QCOMPARE(sim->control("set 272 700"), QStringLiteral("ok"));
    QCOMPARE(sim->control("set 1026 12345"), QStringLiteral("ok"));
    if (!fault.isEmpty())
        QCOMPARE(sim->control(fault), QStringLiteral("ok"));
    // Counted before sending, so only this row's requests are looked at.
    const qsizetype before = sim->logLines().size();
    QCOMPARE(sendRead(station, operatingBlock, 3), 0);
    // Waiting until the sim has logged the request makes sure it went out before the re-open or
    // the read.
    QVERIFY(waitForLogLines(before + 1));
    if (reopen)
        QVERIFY(openSim());

    std::array<uint16_t, 3> data;
    data.fill(sentinel);
    QCOMPARE(read(uint16_t(readFirst), 3, data.data()), code);
    QVERIFY(waitForLogLines(before + logged.size()));
    const QStringList log = sim->logLines().mid(before);
    QCOMPARE(log.size(), logged.size());
    for (qsizetype i = 0; i < log.size(); ++i)
        QVERIFY2(log[i].contains(QStringLiteral(" first=%1 ").arg(logged[i])), qPrintable(log[i]));
    // On success each register must equal the sim's; on failure the buffer must still hold the
    // sentinel.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(QString::number(data[i]),
                 code == 0 ? simValue(readFirst + i) : QString::number(sentinel));
}

void TestKalvexSim::badCrcGivesCrcError()
{
    QCOMPARE(sim->control("crc 1"), QStringLiteral("ok"));
    std::array<uint16_t, 3> data;
    data.fill(sentinel);
    // 17 is the result for a reply whose check does not match. The next read at 724 shows the
    // fault covered one reply.
    QCOMPARE(read(statusBlock, 3, data.data()), 17);
    QCOMPARE(data, (std::array<uint16_t, 3> { sentinel, sentinel, sentinel }));
    QCOMPARE(read(statusBlock, 3, data.data()), 0);
}

namespace {
// A copy of one transaction as the listener saw it, owned by the test so it can be inspected after
// the read returns.
struct SeenFrame
{
    QByteArray request;
    QByteArray reply;
    qint64 sentUs = 0;
    qint64 endedUs = 0;
};

void KALVEX_CALL keepFrame(const KalvexFrame *frame, void *context)
{
    // `context` is the QList handed to `listen`. A null reply is kept as an empty array, which the
    // no-answer row expects.
    auto *seen = static_cast<QList<SeenFrame> *>(context);
    seen->append({ QByteArray(reinterpret_cast<const char *>(frame->request), frame->requestLength),
                   frame->reply ? QByteArray(reinterpret_cast<const char *>(frame->reply),
                                             frame->replyLength)
                                : QByteArray(),
                   frame->sentUs, frame->endedUs });
}
} // namespace

void TestKalvexSim::framesAreHandedToTheListener_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("reply"); // hex; the whole reply, or only its first bytes
    QTest::addColumn<bool>("whole");
    // A good reply to a three-register read is 11 bytes: station, function, byte count, six data
    // bytes and two check bytes. Only the first three bytes are fixed, so rows with `whole` false
    // match on that prefix.
    QTest::newRow("answered") << "" << 0 << QByteArray("010306") << false;
    QTest::newRow("exception") << "exception 2 1" << 2 << QByteArray("018302C0F1") << true;
    QTest::newRow("bad check") << "crc 1" << 17 << QByteArray("010306") << false;
    QTest::newRow("no answer") << "silence on" << 14 << QByteArray() << true;
}

void TestKalvexSim::framesAreHandedToTheListener()
{
    QFETCH(QString, fault);
    QFETCH(int, result);
    QFETCH(QByteArray, reply);
    QFETCH(bool, whole);
    const kalvex_listen_frames_fn listen = kalvexListenFrames();
    QVERIFY(listen);
    // 100 ms keeps the no-answer row short.
    kalvex->SetTout(100);
    if (!fault.isEmpty())
        QCOMPARE(sim->control(fault), QStringLiteral("ok"));
    QList<SeenFrame> seen;
    // The listener is in place for exactly this one read, then removed by passing nulls.
    listen(&keepFrame, &seen);
    std::array<uint16_t, 3> data {};
    const int32_t code = read(statusBlock, 3, data.data());
    listen(nullptr, nullptr);
    QCOMPARE(code, result);
    // One frame per transaction, whether it succeeded, failed or got no reply.
    QCOMPARE(seen.size(), 1);
    // Read 3 registers from 1024 (0x0400) at station 1, its check low byte first.
    QCOMPARE(seen[0].request.toHex().toUpper(), QByteArray("01030400000304FB"));
    if (whole)
        QCOMPARE(seen[0].reply.toHex().toUpper(), reply);
    else
        QVERIFY2(seen[0].reply.size() == 11 && seen[0].reply.toHex().toUpper().startsWith(reply),
                 seen[0].reply.toHex().constData());
    // Times are in microseconds; the end may not come before the sending.
    QVERIFY(seen[0].endedUs >= seen[0].sentUs);

    // Once the listener is gone, nothing more is handed over.
    QCOMPARE(sim->control("clear"), QStringLiteral("ok"));
    QCOMPARE(read(statusBlock, 3, data.data()), 0);
    QCOMPARE(seen.size(), 1);
}

void TestKalvexSim::garbageFailsAndTheLinkRecovers_data()
{
    // The number of garbled replies the sim sends; each read until then must fail, and the one
    // after must succeed.
    QTest::addColumn<int>("replies");
    QTest::newRow("one reply") << 1;
    QTest::newRow("three replies") << 3;
}

void TestKalvexSim::garbageFailsAndTheLinkRecovers()
{
    QFETCH(int, replies);
    QCOMPARE(sim->control("set 1026 4321"), QStringLiteral("ok"));
    QCOMPARE(sim->control(QStringLiteral("garbage %1").arg(replies)), QStringLiteral("ok"));
    std::array<uint16_t, 3> data;
    for (int i = 0; i < replies; ++i) {
        data.fill(sentinel);
        // Any non-zero result is accepted; the kind of failure is not pinned down here.
        QVERIFY(read(statusBlock, 3, data.data()) != 0);
        QCOMPARE(data, (std::array<uint16_t, 3> { sentinel, sentinel, sentinel }));
    }
    QCOMPARE(read(statusBlock, 3, data.data()), 0);
    QCOMPARE(data[2], 4321);
}

void TestKalvexSim::lateReplyIsNotTakenForTheNext()
{
    // Register 272 answers late; the next read (273) must get 273's value, not 272's.
    std::array<uint16_t, 3> values { 700, 1, 0 };
    QCOMPARE(kalvex->invoke_modb(station, writeFunction, operatingBlock, 3, values.data()), 0);
    // A 100 ms time-out against a 300 ms delay makes the read of 272 end with 14 before the reply
    // arrives.
    kalvex->SetTout(100);
    QCOMPARE(sim->control("delay 300"), QStringLiteral("ok"));
    const qsizetype linesBefore = sim->logLines().size();
    uint16_t value = sentinel;
    QCOMPARE(read(272, 1, &value), 14);
    QCOMPARE(sim->control("delay 0"), QStringLiteral("ok"));
    // The late reply has been sent once the sim logged the transaction.
    QVERIFY(waitForLogLines(linesBefore + 1));
    // A further 20 ms lets the late bytes reach the pty before the next request is sent.
    QThread::msleep(20);

    QCOMPARE(read(273, 1, &value), 0);
    QCOMPARE(value, 1);
}

void TestKalvexSim::lateReplyWithinTheTimeoutIsOnlySlow()
{
    // Replies later than the time-out are the tool's to tell apart (it reads twice after a failed
    // try); one within it is simply the answer.
    const QMap<int, uint16_t> values { { 768, 0x1111 }, { 769, 0x0005 } };
    for (auto it = values.begin(); it != values.end(); ++it)
        QCOMPARE(sim->control(QStringLiteral("set %1 %2").arg(it.key()).arg(it.value())),
                 QStringLiteral("ok"));
    QCOMPARE(sim->control("late 300 2"), QStringLiteral("ok"));
    // Both reads run under init's 500 ms time-out, so each must return its own register.
    for (const int reg : { 768, 769 }) {
        uint16_t value = sentinel;
        QCOMPARE(read(uint16_t(reg), 1, &value), 0);
        QCOMPARE(value, values[reg]);
    }
    QCOMPARE(sim->control("unset 768"), QStringLiteral("ok"));
}

void TestKalvexSim::lateWriteAcknowledgementIsNotTakenForAnother()
{
    // A write's reply echoes its first register and count: the late acknowledgement of the write
    // to 272 comes while the write to 273 (held 600 ms) waits for its own, and is refused.
    const qsizetype linesBefore = sim->logLines().size();
    // The first write times out after 100 ms with 14, and its acknowledgement comes later.
    kalvex->SetTout(100);
    QCOMPARE(sim->control("late 300 1"), QStringLiteral("ok"));
    uint16_t value = 700;
    QCOMPARE(kalvex->invoke_modb(station, writeFunction, 272, 1, &value), 14);
    QCOMPARE(sim->control("delay 600"), QStringLiteral("ok"));
    // Now the write to 273 waits up to 1000 ms. The stale acknowledgement of 272 arrives first,
    // and because it echoes another register it must give KALVEX_BAD_REPLY, not success.
    kalvex->SetTout(1000);
    value = 1;
    QCOMPARE(kalvex->invoke_modb(station, writeFunction, 273, 1, &value), KALVEX_BAD_REPLY);
    QCOMPARE(sim->control("clear"), QStringLiteral("ok"));
    // Both acknowledgements have gone out; what is left of them is flushed by the next request.
    QVERIFY(waitForLogLines(linesBefore + 2));
    // With the time-out restored, the repeated write to 273 succeeds and the sim holds its value.
    kalvex->SetTout(normalTimeoutMs);
    QCOMPARE(kalvex->invoke_modb(station, writeFunction, 273, 1, &value), 0);
    QCOMPARE(simValue(273), QStringLiteral("1"));
}

void TestKalvexSim::refusedRequestsSendNothing_data()
{
    QTest::addColumn<int>("stationAddress");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<int>("code");
    // Results by row: 15 for functions other than 3 and 16; 16 for a read of 126 or a write of 124
    // registers; 18 for a zero count, a null buffer, station 0 or station 248.
    QTest::newRow("function 5") << 1 << 5 << 1 << true << 15;
    QTest::newRow("function 6") << 1 << 6 << 1 << true << 15;
    QTest::newRow("function 4") << 1 << 4 << 1 << true << 15;
    QTest::newRow("read of 126") << 1 << 3 << 126 << true << 16;
    QTest::newRow("write of 124") << 1 << 16 << 124 << true << 16;
    QTest::newRow("read of 0") << 1 << 3 << 0 << true << 18;
    QTest::newRow("write of 0") << 1 << 16 << 0 << true << 18;
    QTest::newRow("no buffer") << 1 << 3 << 3 << false << 18;
    QTest::newRow("broadcast") << 0 << 16 << 1 << true << 18;
    QTest::newRow("station 248") << 248 << 3 << 1 << true << 18;
}

void TestKalvexSim::refusedRequestsSendNothing()
{
    QFETCH(int, stationAddress);
    QFETCH(int, function);
    QFETCH(int, count);
    QFETCH(bool, withData);
    QFETCH(int, code);
    // One element more than `count`, all sentinel, so even the count-0 rows have a buffer to
    // check.
    std::vector<uint16_t> data(size_t(count) + 1, sentinel);
    const qsizetype linesBefore = sim->logLines().size();
    QCOMPARE(kalvex->invoke_modb(uint8_t(stationAddress), uint8_t(function), operatingBlock,
                                 uint16_t(count), withData ? data.data() : nullptr),
             code);
    QCOMPARE(data, std::vector<uint16_t>(data.size(), sentinel));
    // The sim logs only the probe read afterwards, showing the refused request never reached the
    // line.
    verifyOnlyAGoodReadFollows(linesBefore);
}

void TestKalvexSim::vanishedModuleGivesUnknownCodeThenReopens()
{
    // Stopping the sim takes its pty away while the port is still open in the library.
    sim->stop();
    uint16_t value = sentinel;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(read(statusBlock, 1, &value), KALVEX_LINK_FAILURE);
    // The failure must be reported at once, not after a time-out.
    QVERIFY2(clock.elapsed() < normalTimeoutMs, "a vanished device must fail, not wait");
    QCOMPARE(value, sentinel);
    // A write fails the same way as a read.
    std::array<uint16_t, 3> written { 1000, 0, 0 };
    QCOMPARE(kalvex->invoke_modb(station, writeFunction, operatingBlock, 3, written.data()),
             KALVEX_LINK_FAILURE);

    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
    // Here the port is opened again explicitly; the next test shows calls recovering without it.
    QVERIFY(openSim());
    QCOMPARE(read(statusBlock, 1, &value), 0);
}

void TestKalvexSim::reopensTheDeviceWhenTheModuleComesBack_data()
{
    QTest::addColumn<int>("baud");
    // Even-numbered calls are reads and odd ones writes, so 2 means a read followed by a write.
    QTest::addColumn<int>("callsWhileAway"); // a read and a write in turn
    QTest::newRow("back before the next call") << 19200 << 0;
    QTest::newRow("away for a read") << 19200 << 1;
    QTest::newRow("away for a read and a write, at 28800 baud") << 28800 << 2;
}

void TestKalvexSim::reopensTheDeviceWhenTheModuleComesBack()
{
    // The module's port goes away (adapter pulled) and comes back under the same name; the
    // calls after it reach the module without another init_comm, with the same settings.
    QFETCH(int, baud);
    QFETCH(int, callsWhileAway);
    // The path is taken before the sim stops, so the same name is used once it comes back.
    const QByteArray link = sim->linkPath().toLocal8Bit();
    QCOMPARE(kalvex->init_comm(link.constData(), baud, 2), 0);
    uint16_t value = sentinel;
    QCOMPARE(read(statusBlock, 1, &value), 0);

    sim->stop();
    std::array<uint16_t, 3> written { 1200, 0, 0 };
    for (int call = 0; call < callsWhileAway; ++call) {
        QElapsedTimer clock;
        clock.start();
        const int32_t code = call % 2 == 0
            ? read(statusBlock, 1, &value)
            : kalvex->invoke_modb(station, writeFunction, operatingBlock, 3, written.data());
        QCOMPARE(code, KALVEX_LINK_FAILURE);
        QVERIFY2(clock.elapsed() < normalTimeoutMs, "a missing device must fail, not wait");
    }

    QVERIFY2(sim->restart(), qPrintable(sim->errorString()));
    // The first call after the restart, a write with no init_comm before it, must succeed.
    QCOMPARE(kalvex->invoke_modb(station, writeFunction, operatingBlock, 3, written.data()), 0);
    QCOMPARE(simValue(272), QStringLiteral("1200"));
    // lineSpeedOf reads the pty's speed back; it equals the row's baud, so the reopen applied the
    // earlier settings.
    QCOMPARE(lineSpeedOf(link.constData()), baud);
}

void TestKalvexSim::opensThePtyWithEveryParity_data()
{
    QTest::addColumn<int>("parity");
    QTest::newRow("none") << 0;
    QTest::newRow("odd") << 1;
    QTest::newRow("even") << 2;
}

void TestKalvexSim::opensThePtyWithEveryParity()
{
    QFETCH(int, parity);
    // Each parity index 0..2 must open and carry a read.
    QVERIFY(openSim(uint8_t(parity)));
    uint16_t value = sentinel;
    QCOMPARE(read(statusBlock, 1, &value), 0);
    // Re-opening closes the earlier port first.
    QVERIFY(openSim(uint8_t(parity)));
    QCOMPARE(read(statusBlock, 1, &value), 0);
}

void TestKalvexSim::setsRatesWithoutTermiosCode()
{
    const QByteArray link = sim->linkPath().toLocal8Bit();
    // Each init_comm on the open pty sets the rate that lineSpeedOf reads back: first 28800, then
    // 19200 again.
    QCOMPARE(kalvex->init_comm(link.constData(), 28800, 2), 0);
    QCOMPARE(lineSpeedOf(link.constData()), 28800);
    uint16_t value = sentinel;
    QCOMPARE(read(statusBlock, 1, &value), 0);
    QCOMPARE(kalvex->init_comm(link.constData(), 19200, 2), 0);
    QCOMPARE(lineSpeedOf(link.constData()), 19200);
}

void TestKalvexSim::portNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<bool>("opens");
    // A row named "LINK" is replaced by the sim's link path. "COM7" reaches the sim only through
    // KALVEX_COM7. Malformed COM names, an unknown device, /dev/null, parity 3 and a baud of 0 or
    // below must all be refused.
    QTest::newRow("COM7 from KALVEX_COM7") << "COM7" << 19200 << 2 << true;
    QTest::newRow("com7, any case") << "com7" << 19200 << 2 << true;
    QTest::newRow("the device path") << "LINK" << 19200 << 2 << true;
    QTest::newRow("empty") << "" << 19200 << 2 << false;
    QTest::newRow("COM07") << "COM07" << 19200 << 2 << false;
    QTest::newRow("COM0") << "COM0" << 19200 << 2 << false;
    QTest::newRow("COM") << "COM" << 19200 << 2 << false;
    QTest::newRow("COM7x") << "COM7x" << 19200 << 2 << false;
    QTest::newRow("LPT1") << "LPT1" << 19200 << 2 << false;
    QTest::newRow("a missing device") << "/nonexistent/tty" << 19200 << 2 << false;
    QTest::newRow("not a serial device") << "/dev/null" << 19200 << 2 << false;
    QTest::newRow("parity index 3") << "LINK" << 19200 << 3 << false;
    QTest::newRow("baud 0") << "LINK" << 0 << 2 << false;
    QTest::newRow("negative baud") << "LINK" << -9600 << 2 << false;
}

void TestKalvexSim::portNames()
{
    QFETCH(QString, name);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(bool, opens);
    const QByteArray link = sim->linkPath().toLocal8Bit();
    // Set for every row, so the refusals of other COM names are not down to a missing variable.
    qputenv("KALVEX_COM7", link);
    const QByteArray port = name == "LINK" ? link : name.toLocal8Bit();

    uint16_t value = sentinel;
    if (opens) {
        QCOMPARE(kalvex->init_comm(port.constData(), baud, uint8_t(parity)), 0);
        QCOMPARE(read(statusBlock, 1, &value), 0);
    } else {
        // A failed open also closes the port that was open before.
        QVERIFY(kalvex->init_comm(port.constData(), baud, uint8_t(parity)) != 0);
        // After the refused open no port is open, so a read gives KALVEX_PORT_NOT_OPEN and leaves
        // the value untouched.
        QCOMPARE(read(statusBlock, 1, &value), KALVEX_PORT_NOT_OPEN);
        QCOMPARE(value, sentinel);
    }
    // Cleared so later tests see the environment as before.
    qunsetenv("KALVEX_COM7");
}

QTEST_GUILESS_MAIN(TestKalvexSim)
#include "tst_kalvex_sim.moc"
