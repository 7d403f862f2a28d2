#include "fakelink.h"

#include "kalvex/kalvex.h"
#include "link/commerror.h"
#include "link/linkstate.h"
#include "link/modbusparams.h"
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
constexpr quint8 Station = 17;

// The ECommError message an access raised, or an empty text when it completed.
QString commErrorOf(const std::function<void()> &access)
{
    try {
        access();
    } catch (const ECommError &error) {
        return error.message();
    }
    return {};
}

QList<Reply> repliesOf(const QList<qint32> &codes)
{
    QList<Reply> replies;
    for (const qint32 code : codes)
        replies.append(Reply { code, {} });
    return replies;
}

Call write(quint16 first, const QList<quint16> &values)
{
    return Call { Station, 16, first, quint16(values.size()), values };
}

Call read(quint16 first, quint16 count)
{
    return Call { Station, 3, first, count, {} };
}
} // namespace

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

private:
    QList<qint32> linkStates;
    QList<unsigned> sleeps;
};

void TestRegisterAccess::init()
{
    fakelink::Install();
    ModbusParams = TModbusParams {};
    ModbusParams.Station = Station;
    linkStates.clear();
    sleeps.clear();
    SetLinkStateSink([this](qint32 code) { linkStates.append(code); });
    platform::SetSleepHook([this](unsigned milliseconds) { sleeps.append(milliseconds); });
}

void TestRegisterAccess::cleanup()
{
    SetLinkStateSink({});
    platform::SetSleepHook({});
}

void TestRegisterAccess::tries_data()
{
    QTest::addColumn<int>("tryCount");
    QTest::addColumn<QList<qint32>>("codes");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QList<qint32>>("states");
    QTest::addColumn<QString>("error");

    const QString noAnswer = QStringLiteral("Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 17");
    QTest::newRow("never answers")
        << 3 << QList<qint32> {} << 3 << QList<qint32> { 14 } << noAnswer;
    QTest::newRow("exception 2, then answers")
        << 3 << QList<qint32> { 2, 0 } << 2 << QList<qint32> { 0 } << QString();
    QTest::newRow("answers on the last try")
        << 3 << QList<qint32> { 17, 15, 0 } << 3 << QList<qint32> { 0 } << QString();
    QTest::newRow("the last try's code decides")
        << 3 << QList<qint32> { 14, 17, 6 } << 3 << QList<qint32> { 6 }
        << QStringLiteral("Устойство занято");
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
    QCOMPARE(fakelink::Calls(), QList<Call>(calls, read(RegModuleFlags, StatusBlockCount)));
    QCOMPARE(linkStates, states);
}

void TestRegisterAccess::failedReadLeavesDestination()
{
    // The library leaves half a reply in the buffer on every failed try.
    const Reply scribble { KALVEX_CRC_ERROR, { 1, 2, 3 } };
    fakelink::Script({ scribble, scribble, scribble });
    std::array<quint16, 3> params { 0xA1, 0xA2, 0xA3 };
    QCOMPARE(commErrorOf([&] { ReadRegisters(RegIntegrationTime, 3, params.data()); }),
             QStringLiteral("Ошибка CRC!"));
    QCOMPARE(params, (std::array<quint16, 3> { 0xA1, 0xA2, 0xA3 }));
}

void TestRegisterAccess::readCopiesExactlyCount()
{
    QList<quint16> reply;
    for (quint16 i = 0; i < HartDataWordsMax; ++i)
        reply.append(0x100 + i);
    fakelink::Script({ Reply { 0, reply } });

    constexpr quint16 Guard = 0xBEEF;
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
    fakelink::Script(
        { Reply { 0, { 0x0002 } }, Reply { 0, {} }, Reply { 0, {} }, Reply { 0, {} } });

    QCOMPARE(ReadRegister(RegModemState), quint16(0x0002));
    WriteRegister(RegModbusAddress, 0x1234);
    UnlockAndWriteRegister(RegManufactureDate, 0x6B26);

    const QList<Call> expected { read(RegModemState, 1), write(RegModbusAddress, { 0x1234 }),
                                 write(RegUnlock, { CommandWord }),
                                 write(RegManufactureDate, { 0x6B26 }) };
    QCOMPARE(fakelink::Calls(), expected);
    QCOMPARE(linkStates, (QList<qint32> { 0, 0, 0, 0 }));
}

void TestRegisterAccess::protectedWrite_data()
{
    QTest::addColumn<QList<qint32>>("codes");
    QTest::addColumn<QList<quint16>>("firsts");
    QTest::addColumn<QList<qint32>>("states");
    QTest::addColumn<QString>("error");

    QTest::newRow("unlocks, then writes")
        << QList<qint32> { 0, 0 } << QList<quint16> { RegUnlock, RegCalibrationCoefficients }
        << QList<qint32> { 0, 0 } << QString();
    QTest::newRow("failed unlock stops before the data")
        << QList<qint32> {} << QList<quint16> { RegUnlock, RegUnlock, RegUnlock }
        << QList<qint32> { 14 }
        << QStringLiteral("Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 17");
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

    QTest::newRow("restarts") << QList<qint32> { 0 } << 1 << QList<qint32> { 0, 14 }
                              << QList<unsigned> { 3000 } << QString();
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
    QCOMPARE(commErrorOf(RestartModule), error);
    QCOMPARE(fakelink::Calls(), QList<Call>(calls, write(RegRestart, { CommandWord })));
    QCOMPARE(linkStates, states);
    QCOMPARE(sleeps, waits);
}

QTEST_APPLESS_MAIN(TestRegisterAccess)
#include "tst_registeraccess.moc"
