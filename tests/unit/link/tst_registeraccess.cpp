// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakelink.h"

#include "kalvex/kalvex.h"
#include "link/commerror.h"
#include "link/latereply.h"
#include "link/linkstate.h"
#include "link/modbusparams.h"
#include "link/readahead.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "platform/clock.h"

#include <QTest>

#include <array>
#include <functional>
#include <vector>

using fakelink::Call;
using fakelink::Reply;

namespace {
// This is the station every expected Call carries; init puts it into ModbusParams.
constexpr quint8 Station = 17;

// The ECommError message an access raised, or an empty text when it completed.
QString commErrorOf(const std::function<void()> &access)
{
    // Only ECommError is caught here. Any other exception reaches the test itself, as
    // readCountLimit relies on.
    try {
        access();
    } catch (const ECommError &error) {
        return error.message();
    }
    return {};
}

// Each scripted reply carries only a result code and no data words, for accesses whose data the
// test does not check.
QList<Reply> repliesOf(const QList<qint32> &codes)
{
    QList<Reply> replies;
    for (const qint32 code : codes)
        replies.append(Reply { code, {} });
    return replies;
}

// The expected call for function 16 (write multiple registers), with the count taken from the
// values.
Call write(quint16 first, const QList<quint16> &values)
{
    return Call { Station, 16, first, quint16(values.size()), values };
}

Call read(quint16 first, quint16 count)
{
    // The expected call for function 3 (read holding registers); no values are sent.
    return Call { Station, 3, first, count, {} };
}
} // namespace

// Drives the register access functions through fakelink, which records every Call and plays back
// scripted Replies. Sinks capture the reported link states and the requested sleeps, and a hook
// supplies a steady clock the test moves by hand.
class TestRegisterAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tries_data();
    void tries();
    void failedReadLeavesDestination();
    void readCopiesExactlyCount();
    void readCountLimit_data();
    void readCountLimit();
    void singleRegisterAccess();
    void protectedWrite_data();
    void protectedWrite();
    void restart_data();
    void restart();
    void readAfterAFailedTry_data();
    void readAfterAFailedTry();
    void writeAfterAFailedTryIsNotRepeated();
    void failuresOfAnotherLengthKeepAWindowOpen();
    void readAhead_data();
    void readAhead();

private:
    // Every code passed to the link-state sink, in order.
    QList<qint32> linkStates;
    // Durations passed to the sleep hook, which records them instead of sleeping.
    QList<unsigned> sleeps;
    // The fake steady clock. It is never reset between tests, so it only moves forward.
    qint64 steadyMs = 0;
};

void TestRegisterAccess::init()
{
    fakelink::Install();
    // Resetting to defaults gives the port COM1, 19200 baud, Even parity seen in the expected
    // texts, with only the station overridden.
    ModbusParams = TModbusParams {};
    ModbusParams.Station = Station;
    linkStates.clear();
    sleeps.clear();
    SetLinkStateSink([this](qint32 code) { linkStates.append(code); });
    platform::SetSleepHook([this](unsigned milliseconds) { sleeps.append(milliseconds); });
    // Every test starts long after the failed tries of the one before.
    steadyMs += 10 * LateReplyWindowMs;
    platform::SetSteadyClockHook([this] { return steadyMs; });
}

void TestRegisterAccess::cleanup()
{
    // Clearing the hooks leaves no lambda capturing this test object in place after the test.
    SetLinkStateSink({});
    platform::SetSleepHook({});
    platform::SetSteadyClockHook({});
}

void TestRegisterAccess::tries_data()
{
    // tryCount is ModbusParams.TryCount. codes is the scripted result of each call, calls how many
    // reads must be sent, states the reported link states, and error the expected ECommError text.
    QTest::addColumn<int>("tryCount");
    QTest::addColumn<QList<qint32>>("codes");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QList<qint32>>("states");
    QTest::addColumn<QString>("error");

    const QString noAnswer = QStringLiteral("Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 17");
    // With nothing scripted, every try goes unanswered: three reads, one state 14 and the
    // no-answer text with the port line.
    QTest::newRow("never answers")
        << 3 << QList<qint32> {} << 3 << QList<qint32> { 14 } << noAnswer;
    // An answer after a failed try counts once a second one agrees with it.
    // An exception reply answers its own request: the answer after it needs no confirmation.
    QTest::newRow("exception 2, then answers")
        << 3 << QList<qint32> { 2, 0 } << 2 << QList<qint32> { 0 } << QString();
    // Trace: 17 and 15 fail. The first 0 follows a failed try, so a second agreeing 0 is needed,
    // making a fourth call beyond the try count.
    QTest::newRow("answers on the last try")
        << 3 << QList<qint32> { 17, 15, 0, 0 } << 4 << QList<qint32> { 0 } << QString();
    // All three tries fail, and the last code 6 gives both the reported state and the message.
    QTest::newRow("the last try's code decides")
        << 3 << QList<qint32> { 14, 17, 6 } << 3 << QList<qint32> { 6 }
        << QStringLiteral("Устойство занято");
    // With one try, exception 2 ends the access and the scripted 0 is never used.
    QTest::newRow("one try") << 1 << QList<qint32> { 2, 0 } << 1 << QList<qint32> { 2 }
                             << QStringLiteral("Недопустимый адрес данных");
    QTest::newRow("a try count of 0 still tries once")
        << 0 << QList<qint32> {} << 1 << QList<qint32> { 14 } << noAnswer;
}

void TestRegisterAccess::tries()
{
    QFETCH(int, tryCount);
    QFETCH(QList<qint32>, codes);
    QFETCH(int, calls);
    QFETCH(QList<qint32>, states);
    QFETCH(QString, error);

    ModbusParams.TryCount = quint16(tryCount);
    fakelink::Script(repliesOf(codes));
    std::array<quint16, StatusBlockCount> status {};
    QCOMPARE(commErrorOf([&] { ReadRegisters(RegModuleFlags, StatusBlockCount, status.data()); }),
             error);
    // Each try repeats the identical read of the whole status block.
    QCOMPARE(fakelink::Calls(), QList<Call>(calls, read(RegModuleFlags, StatusBlockCount)));
    // One state is reported per access, whatever the number of tries.
    QCOMPARE(linkStates, states);
}

void TestRegisterAccess::failedReadLeavesDestination()
{
    // The library leaves half a reply in the buffer on every failed try.
    const Reply scribble { KALVEX_CRC_ERROR, { 1, 2, 3 } };
    // Each try returns a CRC error with partial data. After three tries the destination must still
    // hold its old values.
    fakelink::Script({ scribble, scribble, scribble });
    std::array<quint16, 3> params { 0xA1, 0xA2, 0xA3 };
    QCOMPARE(commErrorOf([&] { ReadRegisters(RegIntegrationTime, 3, params.data()); }),
             QStringLiteral("Ошибка CRC!"));
    QCOMPARE(params, (std::array<quint16, 3> { 0xA1, 0xA2, 0xA3 }));
}

void TestRegisterAccess::readCopiesExactlyCount()
{
    // The reply fills exactly HartDataWordsMax words, each different, so a misplaced word would
    // show.
    QList<quint16> reply;
    for (quint16 i = 0; i < HartDataWordsMax; ++i)
        reply.append(0x100 + i);
    fakelink::Script({ Reply { 0, reply } });

    constexpr quint16 Guard = 0xBEEF;
    // Three guard words past the count catch a copy longer than the count asked for.
    std::array<quint16, HartDataWordsMax + 3> dest;
    dest.fill(Guard);
    ReadRegisters(RegHartRxData, HartDataWordsMax, dest.data());

    QCOMPARE(QList<quint16>(dest.begin(), dest.begin() + HartDataWordsMax), reply);
    for (std::size_t i = HartDataWordsMax; i < dest.size(); ++i)
        QCOMPARE(dest[i], Guard);
    QCOMPARE(fakelink::Calls(), QList<Call> { read(RegHartRxData, HartDataWordsMax) });
    QCOMPARE(linkStates, QList<qint32> { 0 });
}

void TestRegisterAccess::readCountLimit_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("refused");

    // Counts above 256 must be refused before any call, as a plain Exception rather than a link
    // error.
    QTest::newRow("256 fits the receive buffer") << 256 << false;
    QTest::newRow("257") << 257 << true;
    QTest::newRow("65535") << 65535 << true;
}

void TestRegisterAccess::readCountLimit()
{
    QFETCH(int, count);
    QFETCH(bool, refused);

    QList<quint16> reply(count, 0x5A5A);
    fakelink::Script({ Reply { 0, reply } });
    std::vector<quint16> dest(count, 0);
    // A link error fails the row. Any other Exception is taken as the refusal, and it must leave
    // no call, no state and an unchanged destination.
    try {
        ReadRegisters(0, quint16(count), dest.data());
    } catch (const ECommError &error) {
        QFAIL(qPrintable(QStringLiteral("refused as a link error: ") + error.message()));
    } catch (const Exception &error) {
        QVERIFY2(refused, qPrintable(error.message()));
        QVERIFY(!error.message().isEmpty());
        QVERIFY(fakelink::Calls().isEmpty());
        QVERIFY(linkStates.isEmpty());
        QCOMPARE(dest, std::vector<quint16>(count, 0));
        return;
    }
    QVERIFY2(!refused, "read was not refused");
    QCOMPARE(fakelink::Calls(), QList<Call> { read(0, quint16(count)) });
    QCOMPARE(dest, std::vector<quint16>(count, 0x5A5A));
}

void TestRegisterAccess::singleRegisterAccess()
{
    // Four replies are scripted for the four calls; the first carries the register value read.
    fakelink::Script(
        { Reply { 0, { 0x0002 } }, Reply { 0, {} }, Reply { 0, {} }, Reply { 0, {} } });

    QCOMPARE(ReadRegister(RegModemState), quint16(0x0002));
    WriteRegister(RegModbusAddress, 0x1234);
    // The unlocking write sends CommandWord to RegUnlock first, then the value, as two calls, each
    // reporting state 0.
    UnlockAndWriteRegister(RegManufactureDate, 0x6B26);

    const QList<Call> expected { read(RegModemState, 1), write(RegModbusAddress, { 0x1234 }),
                                 write(RegUnlock, { CommandWord }),
                                 write(RegManufactureDate, { 0x6B26 }) };
    QCOMPARE(fakelink::Calls(), expected);
    QCOMPARE(linkStates, (QList<qint32> { 0, 0, 0, 0 }));
}

void TestRegisterAccess::protectedWrite_data()
{
    // codes is the scripted result of each call, and firsts is the first register of each expected
    // write, RegUnlock standing for the unlock command.
    QTest::addColumn<QList<qint32>>("codes");
    QTest::addColumn<QList<quint16>>("firsts");
    QTest::addColumn<QList<qint32>>("states");
    QTest::addColumn<QString>("error");

    QTest::newRow("unlocks, then writes")
        << QList<qint32> { 0, 0 } << QList<quint16> { RegUnlock, RegCalibrationCoefficients }
        << QList<qint32> { 0, 0 } << QString();
    // The unlock is never answered: it is tried three times, the data is never written, and one
    // state 14 is reported.
    QTest::newRow("failed unlock stops before the data")
        << QList<qint32> {} << QList<quint16> { RegUnlock, RegUnlock, RegUnlock }
        << QList<qint32> { 14 }
        << QStringLiteral("Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 17");
    // The unlock succeeds, then the data write gets exception 2 on each of three tries. State 0 is
    // reported for the unlock and 2 for the data.
    QTest::newRow("failed data after the unlock")
        << QList<qint32> { 0, 2, 2, 2 }
        << QList<quint16> { RegUnlock, RegCalibrationCoefficients, RegCalibrationCoefficients,
                            RegCalibrationCoefficients }
        << QList<qint32> { 0, 2 } << QStringLiteral("Недопустимый адрес данных");
}

void TestRegisterAccess::protectedWrite()
{
    QFETCH(QList<qint32>, codes);
    QFETCH(QList<quint16>, firsts);
    QFETCH(QList<qint32>, states);
    QFETCH(QString, error);

    const QList<quint16> neutral { 0x0001, 0x0000, 0x0000, 0x0000, 0x0001, 0x0000, 0x0000, 0x0000 };
    fakelink::Script(repliesOf(codes));
    QCOMPARE(commErrorOf([&] {
                 UnlockAndWriteRegisters(RegCalibrationCoefficients, CalibrationCoefficientsCount,
                                         neutral.constData());
             }),
             error);

    QList<Call> expected;
    for (const quint16 first : firsts)
        expected.append(first == RegUnlock ? write(RegUnlock, { CommandWord })
                                           : write(RegCalibrationCoefficients, neutral));
    QCOMPARE(fakelink::Calls(), expected);
    QCOMPARE(linkStates, states);
}

void TestRegisterAccess::restart_data()
{
    QTest::addColumn<QList<qint32>>("codes");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QList<qint32>>("states");
    QTest::addColumn<QList<unsigned>>("waits");
    QTest::addColumn<QString>("error");

    // An answered restart reports 0, then 14, and waits 3000 ms through the sleep hook.
    QTest::newRow("restarts") << QList<qint32> { 0 } << 1 << QList<qint32> { 0, 14 }
                              << QList<unsigned> { 3000 } << QString();
    // An unanswered restart command is tried three times, with no wait afterwards.
    QTest::newRow("command not answered: no wait")
        << QList<qint32> {} << 3 << QList<qint32> { 14 } << QList<unsigned> {}
        << QStringLiteral("Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 17");
}

void TestRegisterAccess::restart()
{
    QFETCH(QList<qint32>, codes);
    QFETCH(int, calls);
    QFETCH(QList<qint32>, states);
    QFETCH(QList<unsigned>, waits);
    QFETCH(QString, error);

    fakelink::Script(repliesOf(codes));
    // RestartModule is passed to commErrorOf as the callable itself.
    QCOMPARE(commErrorOf(RestartModule), error);
    QCOMPARE(fakelink::Calls(), QList<Call>(calls, write(RegRestart, { CommandWord })));
    QCOMPARE(linkStates, states);
    QCOMPARE(sleeps, waits);
}

void TestRegisterAccess::readAfterAFailedTry_data()
{
    QTest::addColumn<qint64>("msSinceProbeFailed"); // -1: no failed try before the read
    QTest::addColumn<quint16>("probeCount"); // registers the failed probe asked for
    QTest::addColumn<QList<Reply>>("replies");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QList<qint32>>("states");
    QTest::addColumn<int>("value"); // -1: the read fails and leaves the destination

    // Register 768 holds 0x1111, 769 holds 5: a late reply to 768 can stand in for 769's.
    const Reply late768 { 0, { 0x1111 } };
    const Reply own { 0, { 5 } };
    const Reply noAnswer { KALVEX_NO_ANSWER, {} };
    // A probe here is a failed try recorded by NoteLinkTry with probeCount registers,
    // msSinceProbeFailed before the read.
    QTest::newRow("no failed try: the first answer counts")
        << qint64(-1) << quint16(1) << QList<Reply> { own } << 1 << QList<qint32> { 0 } << 5;
    // Right after a failed probe of the same length, the first answer is not taken alone. The next
    // two agree, so there are three calls.
    QTest::newRow("after a failed probe a late reply is not taken")
        << qint64(0) << quint16(1) << QList<Reply> { late768, own, own } << 3 << QList<qint32> { 0 }
        << 5;
    QTest::newRow("after a failed probe two alike answers count")
        << qint64(1000) << quint16(1) << QList<Reply> { own, own } << 2 << QList<qint32> { 0 } << 5;
    // The read's own failed try has the same effect as a probe: the late 0x1111 is passed over and
    // two 5s agree.
    QTest::newRow("a failed try of its own, then a late reply")
        << qint64(-1) << quint16(1) << QList<Reply> { noAnswer, late768, own, own } << 4
        << QList<qint32> { 0 } << 5;
    // The no-answer between the two 0x1111 replies breaks them as a pair, so they never count as
    // agreeing.
    QTest::newRow("a failed try between two alike answers breaks the pair")
        << qint64(-1) << quint16(1)
        << QList<Reply> { noAnswer, late768, noAnswer, late768, own, own } << 6
        << QList<qint32> { 0 } << 5;
    // Answers alternate, so no two in a row agree. The read fails with KALVEX_BAD_REPLY after the
    // four scripted replies and leaves the destination untouched.
    QTest::newRow("answers that never agree fail the read")
        << qint64(0) << quint16(1) << QList<Reply> { late768, own, late768, own } << 4
        << QList<qint32> { KALVEX_BAD_REPLY } << -1;
    // One millisecond short of LateReplyWindowMs, the probe still forces confirmation.
    QTest::newRow("just inside the time a late reply may take")
        << qint64(LateReplyWindowMs - 1) << quint16(1) << QList<Reply> { late768, own, own } << 3
        << QList<qint32> { 0 } << 5;
    // The probe asked for three registers and the read asks for one, so a late reply cannot pass
    // as this read's answer and the first answer counts.
    QTest::newRow("a failed read of another length: its late reply cannot fit")
        << qint64(0) << quint16(3) << QList<Reply> { own } << 1 << QList<qint32> { 0 } << 5;
    // Exactly LateReplyWindowMs after the probe, the window has closed and the first answer
    // counts.
    QTest::newRow("a failed try long enough ago")
        << qint64(LateReplyWindowMs) << quint16(1) << QList<Reply> { own } << 1
        << QList<qint32> { 0 } << 5;
}

void TestRegisterAccess::readAfterAFailedTry()
{
    QFETCH(qint64, msSinceProbeFailed);
    QFETCH(quint16, probeCount);
    QFETCH(QList<Reply>, replies);
    QFETCH(int, calls);
    QFETCH(QList<qint32>, states);
    QFETCH(int, value);

    // The probe is recorded the way an access would record it, then the clock moves on by the
    // row's delay.
    if (msSinceProbeFailed >= 0) {
        NoteLinkTry(KALVEX_NO_ANSWER, 3, probeCount);
        steadyMs += msSinceProbeFailed;
    }
    fakelink::Script(replies);
    constexpr quint16 Untouched = 0xBEEF;
    quint16 dest = Untouched;
    const QString error = commErrorOf([&] { ReadRegisters(RegSlaveStatus, 1, &dest); });
    QCOMPARE(fakelink::Calls(), QList<Call>(calls, read(RegSlaveStatus, 1)));
    QCOMPARE(linkStates, states);
    if (value < 0) {
        // Only the first line is compared; the second carries the port details.
        QCOMPARE(error.section(u'\n', 0, 0), QStringLiteral("Неизвестная ошибка связи!"));
        QCOMPARE(dest, Untouched);
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(dest, quint16(value));
    }
}

void TestRegisterAccess::writeAfterAFailedTryIsNotRepeated()
{
    // A write is not sent twice to confirm it: a second trigger or restart would act twice.
    fakelink::Script({ Reply { KALVEX_NO_ANSWER, {} }, Reply { 0, {} } });
    // The first try goes unanswered and the second succeeds; the write is accepted without a
    // confirming repeat and reports one state 0.
    WriteRegister(RegHartTrigger, CommandWord);
    QCOMPARE(fakelink::Calls(),
             (QList<Call> { write(RegHartTrigger, { CommandWord }),
                            write(RegHartTrigger, { CommandWord }) }));
    QCOMPARE(linkStates, QList<qint32> { 0 });
}

// A module working through queued requests: a read of one register failed, then reads of three
// kept failing. Each reply comes later than the one before, so the late reply of one register
// may come more than the window after its own try.
void TestRegisterAccess::failuresOfAnotherLengthKeepAWindowOpen()
{
    // Trace: a one-register failure at t, then a three-register failure at t plus the window minus
    // 1000. The read comes at t plus twice the window minus 2000, so the first failure alone would
    // have expired. The later failure keeps the window open: 0x1111 is passed over and two 5s
    // agree, three calls in all.
    NoteLinkTry(KALVEX_NO_ANSWER, 3, 1);
    steadyMs += LateReplyWindowMs - 1000;
    NoteLinkTry(KALVEX_BAD_REPLY, 3, 3);
    steadyMs += LateReplyWindowMs - 1000;
    fakelink::Script({ Reply { 0, { 0x1111 } }, Reply { 0, { 5 } }, Reply { 0, { 5 } } });
    quint16 dest = 0;
    ReadRegisters(RegSlaveStatus, 1, &dest);
    QCOMPARE(dest, quint16(5));
    QCOMPARE(fakelink::Calls().size(), 3);
}

using Span = QPair<quint16, quint16>; // first register, count

// The operating parameters (272..274) sent ahead, then the reads of `reads` in turn.
void TestRegisterAccess::readAhead_data()
{
    QTest::addColumn<qint32>("sender"); // what kalvex_send_read answers; -1: the library has none
    QTest::addColumn<QList<Reply>>("replies");
    QTest::addColumn<QList<Span>>("reads");
    QTest::addColumn<QList<Call>>("calls");
    QTest::addColumn<QList<quint16>>("lastRead");

    const Reply params { 0, { 600, 1, 2 } };
    const Reply flags { 0, { 5, 6, 7 } };
    const Reply noAnswer { KALVEX_NO_ANSWER, {} };
    const Span paramsSpan { RegIntegrationTime, 3 };
    const Span flagsSpan { RegModuleFlags, 3 };
    const Call readParams = read(RegIntegrationTime, 3);
    const Call readFlags = read(RegModuleFlags, 3);
    // The read of the span sent ahead takes its reply, and exactly one read call is recorded.
    QTest::newRow("the same read takes its reply")
        << 0 << QList<Reply> { params } << QList<Span> { paramsSpan } << QList<Call> { readParams }
        << QList<quint16> { 600, 1, 2 };
    // The read sent ahead went unanswered, so it counts as a failed first try and the next two
    // answers must agree.
    QTest::newRow("failed: it was the first try, the next answers must agree")
        << 0 << QList<Reply> { noAnswer, params, params } << QList<Span> { paramsSpan }
        << QList<Call>(3, readParams) << QList<quint16> { 600, 1, 2 };
    // Reading other registers first ends the pending read by consuming its reply, then reads the
    // flags.
    QTest::newRow("a read of other registers ends it first")
        << 0 << QList<Reply> { params, flags } << QList<Span> { flagsSpan }
        << QList<Call> { readParams, readFlags } << QList<quint16> { 5, 6, 7 };
    // Once the pending read has ended, a later read of its span sends a fresh request.
    QTest::newRow("ended by another read: the next read asks again")
        << 0 << QList<Reply> { params, flags, params } << QList<Span> { flagsSpan, paramsSpan }
        << QList<Call> { readParams, readFlags, readParams } << QList<quint16> { 600, 1, 2 };
    // The one-register read is taken at once, because its length differs from the failed
    // three-register read. The later params read still needs two agreeing answers.
    QTest::newRow("ended after failing: its late reply is still guarded against")
        << 0 << QList<Reply> { noAnswer, Reply { 0, { 5 } }, params, params }
        << QList<Span> { { RegModuleFlags, 1 }, paramsSpan }
        << QList<Call> { readParams, read(RegModuleFlags, 1), readParams, readParams }
        << QList<quint16> { 600, 1, 2 };
    // The send returned an error code, so nothing is pending and the flags read goes out alone.
    QTest::newRow("the library did not send: nothing to end")
        << qint32(KALVEX_UNSUPPORTED_FUNCTION) << QList<Reply> { flags }
        << QList<Span> { flagsSpan } << QList<Call> { readFlags } << QList<quint16> { 5, 6, 7 };
    QTest::newRow("a library that cannot send ahead")
        << -1 << QList<Reply> { flags } << QList<Span> { flagsSpan } << QList<Call> { readFlags }
        << QList<quint16> { 5, 6, 7 };
}

void TestRegisterAccess::readAhead()
{
    QFETCH(qint32, sender);
    QFETCH(QList<Reply>, replies);
    QFETCH(QList<Span>, reads);
    QFETCH(QList<Call>, calls);
    QFETCH(QList<quint16>, lastRead);

    // OfferReadSending gives the fake library a send function that answers with the row's code; -1
    // leaves it without one.
    if (sender >= 0)
        fakelink::OfferReadSending(sender);
    fakelink::Script(replies);
    SendReadAhead(Station, RegIntegrationTime, 3);
    QCOMPARE(fakelink::SentReads(),
             sender >= 0 ? QList<Call> { read(RegIntegrationTime, 3) } : QList<Call>());
    std::vector<quint16> values;
    for (const Span &span : reads) {
        // Each span gets a fresh zeroed buffer, so lastRead is compared with the final read only.
        values.assign(span.second, 0);
        ReadRegisters(span.first, span.second, values.data());
    }
    QCOMPARE(fakelink::Calls(), calls);
    QCOMPARE(QList<quint16>(values.begin(), values.end()), lastRead);
    // Each ReadRegisters reports one state 0, while SendReadAhead reports none.
    QCOMPARE(linkStates, QList<qint32>(reads.size(), 0));
}

QTEST_APPLESS_MAIN(TestRegisterAccess)
#include "tst_registeraccess.moc"
