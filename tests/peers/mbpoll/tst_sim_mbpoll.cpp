// SPDX-License-Identifier: GPL-3.0-or-later
// mbpoll, an independent Modbus RTU master, against vk280-sim: reads of the status block, a
// write of the operating parameters, and refused writes shown as Modbus exceptions.
#include "simprocess.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Outcome of one mbpoll run; a run that times out keeps exitCode at -1, empty output and no
// registers.
struct MbpollResult
{
    int exitCode = -1;
    QString output; // standard output and error together
    // Keyed by register address; if mbpoll prints the same address twice, the later value wins.
    QMap<int, int> registers; // the "[address]: value" lines
};

} // namespace

class TestSimMbpoll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void readsTheStatusBlock();
    void writesTheOperatingParameters();
    void refusedWritesShowAsExceptions_data();
    void refusedWritesShowAsExceptions();

private:
    // mbpoll once, RTU at 19200 8E1 to station 1, registers numbered from 0 as the module's.
    MbpollResult mbpoll(int first, const QStringList &tail);

    // Full path to mbpoll, found on PATH in initTestCase; every mbpoll call runs it.
    QString program;
    QTemporaryDir dir;
    // Created in initTestCase only after the temporary folder is checked, and released in
    // cleanupTestCase.
    std::unique_ptr<SimProcess> sim;
};

// The caller's tail names the count and device; values after the device path make mbpoll write
// them from address first instead of reading.
MbpollResult TestSimMbpoll::mbpoll(int first, const QStringList &tail)
{
    QProcess process;
    // Error text is merged with normal output so failure messages and the exception text checks
    // see both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program,
                  QStringList { "-m", "rtu", "-b", "19200", "-P", "even", "-a", "1", "-t", "4",
                                "-0", "-1", "-o", "1", "-r", QString::number(first) }
                      + tail);
    MbpollResult result;
    // After 10 s the process is killed and waited for, and the empty result makes the caller's
    // exit-code check fail.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = QString::fromLocal8Bit(process.readAll());
    // Only lines of the form "[1024]: 16" are collected, with one address and one value per line;
    // every other line of output is ignored.
    const QRegularExpression line(R"(^\[(\d+)\]:\s+(-?\d+)\s*$)",
                                  QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(result.output); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        result.registers.insert(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return result;
}

void TestSimMbpoll::initTestCase()
{
    // Empty when mbpoll is not on PATH, which stops the whole test case here.
    program = QStandardPaths::findExecutable("mbpoll");
    QVERIFY2(!program.isEmpty(), "mbpoll is not installed (scripts/bootstrap installs it)");
    QVERIFY(dir.isValid());
    sim = std::make_unique<SimProcess>(dir.path());
    // With a 20 mA input, the simulator's register 1026 should read close to 20000.
    QVERIFY(sim->start({ "--input-ma", "20" }));
}

void TestSimMbpoll::cleanupTestCase()
{
    sim.reset();
}

void TestSimMbpoll::readsTheStatusBlock()
{
    QCOMPARE(sim->control("adc-error on"), "ok");
    const MbpollResult read = mbpoll(1024, { "-c", "3", sim->linkPath() });
    QVERIFY2(read.exitCode == 0, qPrintable(read.output));
    QCOMPARE(read.registers.keys(), (QList<int> { 1024, 1025, 1026 }));
    // With the ADC error switched on, the status register at 1024 is expected to read 16.
    QCOMPARE(read.registers[1024], 16);
    QCOMPARE(read.registers[1025], 0);
    // A tolerance of 2 allows for the simulated measurement; the next line then requires mbpoll
    // and the simulator to agree exactly.
    QVERIFY2(qAbs(read.registers[1026] - 20000) <= 2, qPrintable(read.output));
    QCOMPARE(QString::number(read.registers[1026]), sim->control("get 1026"));
    QCOMPARE(sim->control("adc-error off"), "ok");
}

void TestSimMbpoll::writesTheOperatingParameters()
{
    // Three values after the device path are written from 272 to 274 in one request, which the
    // simulator logs as function 16.
    const MbpollResult write = mbpoll(272, { sim->linkPath(), "2000", "1", "2" });
    QVERIFY2(write.exitCode == 0, qPrintable(write.output));
    QVERIFY2(write.output.contains("Written 3 references"), qPrintable(write.output));
    QCOMPARE(sim->control("get 272"), "2000");
    QCOMPARE(sim->control("get 273"), "1");
    QCOMPARE(sim->control("get 274"), "2");
    QVERIFY(sim->logLines().last().endsWith("fn=16 first=272 count=3 result=ok values=2000,1,2"));

    // The values are read back through mbpoll too, not only through the control channel.
    const MbpollResult read = mbpoll(272, { "-c", "3", sim->linkPath() });
    QVERIFY2(read.exitCode == 0, qPrintable(read.output));
    QCOMPARE(read.registers, (QMap<int, int> { { 272, 2000 }, { 273, 1 }, { 274, 2 } }));
}

void TestSimMbpoll::refusedWritesShowAsExceptions_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");

    // Each row gives the start address, the values, the text mbpoll should print and what the
    // simulator's last log line should contain.
    QTest::newRow("read-only type code") << 0 << QStringList { "17", "5" } << "Illegal data address"
                                         << "result=exception:2";
    QTest::newRow("registration number without unlock")
        << 1 << QStringList { "5", "16677" } << "Slave device or server failure"
        << "result=exception:4";
    QTest::newRow("integration time 150")
        << 272 << QStringList { "150", "0", "0" } << "Illegal data value"
        << "result=exception:3";
    // mbpoll sends one value with function 6, which the module does not know.
    QTest::newRow("one value, function 6") << 272 << QStringList { "20" } << "Illegal function"
                                           << "fn=6 first=0 count=0 result=exception:1";
}

void TestSimMbpoll::refusedWritesShowAsExceptions()
{
    QFETCH(int, first);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    // The register is read before the write so the last check can show the refused write changed
    // nothing.
    const QString before = sim->control(QStringLiteral("get %1").arg(first));
    const MbpollResult write = mbpoll(first, QStringList { sim->linkPath() } + values);
    // A refused write must make mbpoll exit nonzero.
    QVERIFY2(write.exitCode != 0, qPrintable(write.output));
    QVERIFY2(write.output.contains(message), qPrintable(write.output));
    QVERIFY2(sim->logLines().last().contains(logged), qPrintable(sim->logLines().last()));
    QCOMPARE(sim->control(QStringLiteral("get %1").arg(first)), before);
}

QTEST_GUILESS_MAIN(TestSimMbpoll)
#include "tst_sim_mbpoll.moc"
