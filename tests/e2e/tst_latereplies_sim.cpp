// SPDX-License-Identifier: GPL-3.0-or-later
// Replies that come long after the time-out, on a line with the timing of 19200 baud: vk280-sim
// answers some requests seconds late while it goes on serving the next ones. Register 768 and
// 769 hold values that tell them apart; a poll that showed one register's value as the other's
// took a late reply for its own.
#include "link/commerror.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include "kalvexlibrary.h"
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <optional>

namespace {
constexpr quint16 ModemValue = 0x1111;
constexpr quint16 SlavesValue = 0x0005;
// After the late reply is due the polls go on a little, so that it meets a read.
constexpr int PollsAfterDueMs = 300;
} // namespace

class TestLateRepliesSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pollsNeverTakeAnotherRequestsReply_data();
    void pollsNeverTakeAnotherRequestsReply();
    void readsNeverTakeAnotherRequestsReply_data();
    void readsNeverTakeAnotherRequestsReply();

private:
    // One read through the register access: its value, or nothing when it failed.
    std::optional<quint16> readOrFail(quint16 reg)
    {
        try {
            return ReadRegister(reg);
        } catch (const ECommError &) {
            return std::nullopt;
        }
    }

    // The poll cycle's reads: the status block, 768, 769. `lateMs` > 0 makes the reply to the
    // first read of 768 leave that late. False when a read failed.
    bool poll(int lateMs);

    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
    QStringList wrong;
};

void TestLateRepliesSim::initTestCase()
{
    QString error;
    const KalvexEntryPoints *kalvex = loadKalvex(&error);
    QVERIFY2(kalvex, qPrintable(error));
    BindLinkLibrary(*kalvex);
}

void TestLateRepliesSim::init()
{
    sim = std::make_unique<SimProcess>(dir.path());
    QVERIFY2(sim->start({ "--baud-timing", "19200" }), qPrintable(sim->errorString()));
    ModbusParams = TModbusParams {};
    ModbusParams.PortName = sim->linkPath();
    QCOMPARE(LinkLibrary().init_comm(ModbusParams.PortName.toLocal8Bit().constData(), 19200, 2), 0);
    LinkLibrary().SetTout(ModbusParams.Timeout);
    QCOMPARE(sim->control(QStringLiteral("set %1 %2").arg(RegModemState).arg(ModemValue)),
             QStringLiteral("ok"));
    QCOMPARE(sim->control(QStringLiteral("set %1 %2").arg(RegSlaveStatus).arg(SlavesValue)),
             QStringLiteral("ok"));
    wrong.clear();
}

void TestLateRepliesSim::cleanup()
{
    LinkLibrary().init_comm("", 19200, 0); // closes the port
    sim.reset();
}

bool TestLateRepliesSim::poll(int lateMs)
{
    try {
        std::array<quint16, StatusBlockCount> status {};
        ReadRegisters(RegModuleFlags, StatusBlockCount, status.data());
        if (lateMs > 0 && sim->control(QStringLiteral("late %1 1").arg(lateMs)) != "ok")
            return false;
        const quint16 modem = ReadRegister(RegModemState);
        const quint16 slaves = ReadRegister(RegSlaveStatus);
        if (modem != ModemValue || slaves != SlavesValue)
            wrong.append(QStringLiteral("768 = %1, 769 = %2 (late %3 ms)")
                             .arg(modem, 0, 16)
                             .arg(slaves, 0, 16)
                             .arg(lateMs));
        return true;
    } catch (const ECommError &) {
        return false;
    }
}

void TestLateRepliesSim::pollsNeverTakeAnotherRequestsReply_data()
{
    QTest::addColumn<QList<int>>("lateMs");

    // One time-out is 500 ms: each reply comes after its try has given up, most of them after
    // the next try or the next read has begun.
    QTest::newRow("late 700 .. 2600 ms")
        << QList<int> { 700, 2600, 1150, 1900, 2350, 1000, 1450, 2150, 800, 1700, 2500, 1250 };
}

void TestLateRepliesSim::pollsNeverTakeAnotherRequestsReply()
{
    QFETCH(QList<int>, lateMs);
    for (const int ms : lateMs) {
        const QDeadlineTimer due(ms + PollsAfterDueMs);
        poll(ms);
        while (!due.hasExpired())
            poll(0);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // Each late reply did go out while the polls ran.
    QCOMPARE(sim->logLines().filter(QStringLiteral("late")).size(), lateMs.size());
}

void TestLateRepliesSim::readsNeverTakeAnotherRequestsReply_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QList<int>>("registers"); // read one after the other

    // The next reply, held 150 ms, would come after the late one.
    QTest::newRow("one reply 600 ms late, then the next register")
        << QStringList { "delay 150", "late 600 1" } << QList<int> { 768, 769 };
    QTest::newRow("a reply late, the next held")
        << QStringList { "late 600 1", "delay 300" } << QList<int> { 768, 769, 768, 769 };
    QTest::newRow("every reply held 600 ms, requests waiting their turn")
        << QStringList { "delay 600" } << QList<int> { 768, 769, 768 };
}

void TestLateRepliesSim::readsNeverTakeAnotherRequestsReply()
{
    // Each read gives its own register's value or fails; none gives the other's.
    QFETCH(QStringList, faults);
    QFETCH(QList<int>, registers);
    const auto own = [](int reg) {
        return reg == RegModemState ? ModemValue : SlavesValue;
    };
    for (const QString &fault : faults)
        QCOMPARE(sim->control(fault), QStringLiteral("ok"));
    for (const int reg : registers) {
        const std::optional<quint16> value = readOrFail(quint16(reg));
        if (value)
            QCOMPARE(*value, own(reg));
    }
    QCOMPARE(sim->control("clear"), QStringLiteral("ok"));
    // Replies still on their way meet the next reads; the module answers again all the same.
    const QDeadlineTimer answered(3000);
    std::optional<quint16> value;
    while (!value && !answered.hasExpired())
        value = readOrFail(RegSlaveStatus);
    QVERIFY(value);
    QCOMPARE(*value, SlavesValue);
}

QTEST_GUILESS_MAIN(TestLateRepliesSim)
#include "tst_latereplies_sim.moc"
