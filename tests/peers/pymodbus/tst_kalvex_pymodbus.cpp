// SPDX-License-Identifier: GPL-3.0-or-later
// libkalvex as the master of an independent slave: pymodbus on one end of a socat pty pair.
#include "kalvexlibrary.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// Must match the --station argument given to slave.py.
constexpr uint8_t station = 1;
// Fills the buffers so that any slot the library writes but should not is easy to spot.
constexpr uint16_t sentinel = 0xBEEF;
constexpr int startTimeoutMs = 10000;

// What slave.py starts its registers with.
uint16_t initialValue(int reg)
{
    // For example, register 10 starts at 1070 and register 197 at 2379.
    return static_cast<uint16_t>(1000 + 7 * reg);
}

// Polls every 10 ms until all paths exist; an empty list succeeds at once.
bool waitForFiles(const QStringList &paths, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (std::all_of(paths.begin(), paths.end(),
                        [](const QString &p) { return QFileInfo::exists(p); }))
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Asks the process to end, then kills it if it is still running after 3 s.
void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

class TestKalvexPymodbus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsRegisters_data();
    void readsRegisters();
    void writesRegisters_data();
    void writesRegisters();
    void exceptionReplyGivesItsCode_data();
    void exceptionReplyGivesItsCode();

private:
    // Null until loadKalvex succeeds in initTestCase.
    const KalvexEntryPoints *kalvex = nullptr;
    QTemporaryDir dir;
    QProcess socat;
    QProcess slave;
};

void TestKalvexPymodbus::initTestCase()
{
    QString error;
    kalvex = loadKalvex(&error);
    QVERIFY2(kalvex, qPrintable(error));
    QVERIFY(dir.isValid());

    const QString masterEnd = dir.filePath("master");
    const QString slaveEnd = dir.filePath("slave");
    socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // socat links its two ptys to the named paths in the temporary folder, so the test knows which
    // end is which.
    socat.start(
        "socat",
        { "-d", "-d", "pty,raw,echo=0,link=" + masterEnd, "pty,raw,echo=0,link=" + slaveEnd });
    QVERIFY2(socat.waitForStarted(), "socat did not start");
    // The links appear only once socat has made the pty pair.
    QVERIFY2(waitForFiles({ masterEnd, slaveEnd }, startTimeoutMs), "socat made no pty pair");

    // pyserial cannot open a pty with Even parity twice, so the pair runs without parity.
    slave.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    slave.start(
        "/usr/bin/python3",
        { PYMODBUS_SLAVE_SCRIPT, "--port", slaveEnd, "--station", QString::number(station) });
    QVERIFY2(slave.waitForStarted(), "python3 did not start");
    QByteArray firstLine;
    QDeadlineTimer deadline(startTimeoutMs);
    // Waits until a whole line is buffered; on timeout the loop ends and the line read is empty,
    // so the comparison below fails.
    while (!slave.canReadLine() && slave.waitForReadyRead(int(deadline.remainingTime())))
        ;
    firstLine = slave.readLine().trimmed();
    // The slave prints "ready" when it is set up, so no request is sent before then.
    QCOMPARE(firstLine, QByteArray("ready"));

    // Zero from init_comm is taken as success.
    QCOMPARE(kalvex->init_comm(masterEnd.toLocal8Bit().constData(), 19200, 0), 0);
    kalvex->SetTout(500);
}

void TestKalvexPymodbus::cleanupTestCase()
{
    stopProcess(slave);
    stopProcess(socat);
}

void TestKalvexPymodbus::readsRegisters_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // The rows imply the slave has registers 0 to 199: the last three are 197 to 199, and 125 is
    // the Modbus maximum for one read.
    QTest::newRow("one register") << 0 << 1;
    QTest::newRow("three in the middle") << 10 << 3;
    QTest::newRow("the last three") << 197 << 3;
    QTest::newRow("a full frame") << 0 << 125;
}

void TestKalvexPymodbus::readsRegisters()
{
    QFETCH(int, first);
    QFETCH(int, count);
    // One slot more than count; it must still hold the sentinel afterwards, so the read did not go
    // past count.
    std::vector<uint16_t> data(count + 1, sentinel);
    QCOMPARE(kalvex->invoke_modb(station, 3, uint16_t(first), uint16_t(count), data.data()), 0);
    for (int i = 0; i < count; ++i)
        QCOMPARE(data[i], initialValue(first + i));
    QCOMPARE(data[count], sentinel);
}

void TestKalvexPymodbus::writesRegisters_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::newRow("one register") << 150 << 1;
    QTest::newRow("ten registers") << 160 << 10;
    QTest::newRow("a full frame") << 40 << 123;
}

void TestKalvexPymodbus::writesRegisters()
{
    QFETCH(int, first);
    QFETCH(int, count);
    std::vector<uint16_t> written(count);
    for (int i = 0; i < count; ++i)
        written[i] = uint16_t(0xF000 + 31 * i + first); // high bit set: no sign trouble
    QCOMPARE(kalvex->invoke_modb(station, 16, uint16_t(first), uint16_t(count), written.data()), 0);

    std::vector<uint16_t> readBack(count);
    QCOMPARE(kalvex->invoke_modb(station, 3, uint16_t(first), uint16_t(count), readBack.data()), 0);
    // The values are written with function 16 and read back with function 3, so both directions
    // must agree.
    QCOMPARE(readBack, written);
}

void TestKalvexPymodbus::exceptionReplyGivesItsCode_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // Each row reaches past register 199, so the slave answers with exception 2, Illegal Data
    // Address.
    QTest::newRow("read outside") << 3 << 250 << 1;
    QTest::newRow("read across the end") << 3 << 198 << 5;
    QTest::newRow("write outside") << 16 << 200 << 2;
}

void TestKalvexPymodbus::exceptionReplyGivesItsCode()
{
    QFETCH(int, function);
    QFETCH(int, first);
    QFETCH(int, count);
    std::vector<uint16_t> data(count, sentinel);
    QCOMPARE(kalvex->invoke_modb(station, uint8_t(function), uint16_t(first), uint16_t(count),
                                 data.data()),
             2);
    // The buffer must be untouched after an exception reply.
    QCOMPARE(data, std::vector<uint16_t>(count, sentinel));

    // The link is clean afterwards.
    uint16_t value = 0;
    // Register 5 should read 1035.
    QCOMPARE(kalvex->invoke_modb(station, 3, 5, 1, &value), 0);
    QCOMPARE(value, initialValue(5));
}

QTEST_GUILESS_MAIN(TestKalvexPymodbus)
#include "tst_kalvex_pymodbus.moc"
