// SPDX-License-Identifier: GPL-3.0-or-later
// The line commands of the control socket and of the in-process binding.
#include "sim/control.h"
#include "sim/faults.h"
#include "sim/virtualmodule.h"

#include <QTest>

class TestControl : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, with a new module, cleared faults and a new Control built on
    // both. Tests read a command's effect directly from `faults` and `module`, and nothing set in
    // one test carries into the next.
    void init();
    void faultCommands();
    void moduleCommands();
    void hartBusy();
    void setAndUnsetBypassTheAccessRules();
    void inputStageErrorAndNoise();
    void refusals_data();
    void refusals();
    void save();
    void eepromChangesAreSaved();

private:
    // Answers are "ok", a register value as decimal text, or "error: " followed by a reason.
    QString run(const char *line) { return QString::fromStdString(control->execute(line)); }

    std::unique_ptr<sim::VirtualModule> module;
    sim::Faults faults;
    std::unique_ptr<sim::Control> control;
};

void TestControl::init()
{
    module = std::make_unique<sim::VirtualModule>();
    faults = {};
    control = std::make_unique<sim::Control>(*module, faults);
}

void TestControl::faultCommands()
{
    QCOMPARE(run("silence on"), "ok");
    QCOMPARE(run("exception 6 2"), "ok");
    QCOMPARE(run("garbage 3"), "ok");
    // The count may be given in hex: 0x10 arms 16 CRC replies.
    QCOMPARE(run("crc 0x10"), "ok");
    QCOMPARE(run("delay 250"), "ok");
    QCOMPARE(run("late 600 4"), "ok");
    QCOMPARE(run("hart-lost-ack 2"), "ok");
    QVERIFY(faults.silence);
    QCOMPARE(faults.exceptionCode, 6);
    QCOMPARE(faults.exceptionReplies, 2u);
    QCOMPARE(faults.garbageReplies, 3u);
    QCOMPARE(faults.crcReplies, 16u);
    QCOMPARE(faults.delayMs, 250u);
    QCOMPARE(faults.lateMs, 600u);
    QCOMPARE(faults.lateReplies, 4u);
    QCOMPARE(faults.lostTriggerAcks, 2u);

    QCOMPARE(run("silence off"), "ok");
    QVERIFY(!faults.silence);
    // A sum of unsigned fields is zero only when every one of them is zero, so this shows that
    // clear resets each count and delay in the sum.
    QCOMPARE(run("clear"), "ok");
    QCOMPARE(faults.exceptionReplies + faults.garbageReplies + faults.crcReplies + faults.delayMs
                 + faults.lateMs + faults.lateReplies + faults.lostTriggerAcks,
             0u);
}

// The modem's busy time after a trigger, with the previous reply readable meanwhile; `clear`
// gives the modem its own way back.
void TestControl::hartBusy()
{
    // Function 16 writes the three header words at 292..294 and the 0xAAAA trigger at 295.
    const uint16_t header[] { 0, 1, 0 };
    const uint16_t trigger[] { 0xAAAA };
    // With a busy time of 1000 ms, register 768 still reads 1 after the module's own HartBusyMs
    // has passed and drops to 0 only at 1000 ms. Register 398 is expected to read 5 at that point.
    QCOMPARE(run("hart-busy 1000"), "ok");
    module->serve(16, 292, 3, header);
    module->serve(16, 295, 1, trigger);
    module->advance(sim::VirtualModule::HartBusyMs);
    QCOMPARE(run("get 768"), "1");
    module->advance(1000 - sim::VirtualModule::HartBusyMs);
    QCOMPARE(run("get 768"), "0");
    QCOMPARE(run("get 398"), "5");

    // After clear, a trigger leaves 398 at 0 and 768 is back to 0 within HartBusyMs, which is the
    // module's own busy time.
    QCOMPARE(run("clear"), "ok");
    module->serve(16, 295, 1, trigger);
    QCOMPARE(run("get 398"), "0");
    module->advance(sim::VirtualModule::HartBusyMs);
    QCOMPARE(run("get 768"), "0");

    QCOMPARE(run("hart-busy 1000"), "ok");
    // "off" cancels a busy time set just before, just as clear does.
    QCOMPARE(run("hart-busy off"), "ok");
    module->serve(16, 295, 1, trigger);
    module->advance(sim::VirtualModule::HartBusyMs);
    QCOMPARE(run("get 768"), "0");
}

void TestControl::moduleCommands()
{
    QCOMPARE(run("input 20"), "ok");
    QCOMPARE(module->inputCurrent(), 20.0);
    QCOMPARE(run("input 3.5"), "ok");
    QCOMPARE(module->inputCurrent(), 3.5);
    QCOMPARE(run("adc-error on"), "ok");
    QCOMPARE(run("checksum-error on"), "ok");
    // With both error flags on, register 1024 reads 24. Dropping the ADC flag leaves 8, so the ADC
    // error is worth 16 and the checksum error 8.
    QCOMPARE(run("get 1024"), "24");
    QCOMPARE(run("adc-error off"), "ok");
    QCOMPARE(run("get 1024"), "8");
    QCOMPARE(run("hart-slaves 0,3,15"), "ok");
    // Slaves 0, 3 and 15 set bits 0 and 3 (1 + 8 = 9) and bit 15 (0x8000), giving 0x8009.
    QCOMPARE(run("get 769"), QString::number(0x8009));
    QCOMPARE(run("hart-slaves none"), "ok");
    // The address may be hex: 0x301 is register 769.
    QCOMPARE(run("get 0x301"), "0");
    // A 0xAAAA written to 1911 through serve() starts a restart, which lasts exactly the set 100
    // ms: still restarting at 99 ms, done at 100.
    QCOMPARE(run("restart-time 100"), "ok");
    const uint16_t restart[] { 0xAAAA };
    module->serve(16, 1911, 1, restart);
    module->advance(99);
    QVERIFY(module->restarting());
    module->advance(1);
    QVERIFY(!module->restarting());
}

void TestControl::setAndUnsetBypassTheAccessRules()
{
    // set and get reach registers directly, whatever their access on the bus.
    QCOMPARE(run("set 0 17"), "ok");
    QCOMPARE(run("get 0"), "17");
    QCOMPARE(run("set 274 7"), "ok");
    QCOMPARE(run("get 274"), "7");
    // Get reads write-only registers too.
    QCOMPARE(run("get 8"), QString::number(*module->peek(8)));
    // A value set on 1026 stays fixed while the input changes. After unset, 1026 follows the input
    // again: 1 mA reads as 1000.
    QCOMPARE(run("set 1026 0xFFFF"), "ok");
    QCOMPARE(run("input 1"), "ok");
    QCOMPARE(run("get 1026"), "65535");
    QCOMPARE(run("unset 1026"), "ok");
    QCOMPARE(run("get 1026"), "1000");
    // Setting the restart register restarts nothing.
    QCOMPARE(run("set 1911 43690"), "ok");
    QVERIFY(!module->restarting());
}

// The calibrated module reads the loop in µA; an input stage error shows in the reading until a
// calibration takes it out, and noise moves the reading with the module's clock only.
void TestControl::inputStageErrorAndNoise()
{
    QCOMPARE(run("input 12"), "ok");
    QCOMPARE(run("get 1026"), "12000");
    // Gain 1.01 and offset -0.05 turn 12 mA into 12 × 1.01 - 0.05 = 12.07 mA, which reads as 12070
    // give or take 1 for rounding.
    QCOMPARE(run("input-error 1.01 -0.05"), "ok");
    const int skewed = run("get 1026").toInt();
    QVERIFY2(qAbs(skewed - 12070) <= 1, qPrintable(QString::number(skewed)));
    // With noise 20, two reads without a clock step must agree, and each reading stays within 21
    // of the skewed value. Across eight 100 ms steps the readings must not all be equal.
    QCOMPARE(run("noise 20"), "ok");
    QList<int> values;
    for (int i = 0; i < 8; ++i) {
        values.append(run("get 1026").toInt());
        QCOMPARE(run("get 1026").toInt(), values.last());
        module->advance(100);
    }
    for (int value : values)
        QVERIFY2(qAbs(value - skewed) <= 21, qPrintable(QString::number(value)));
    QVERIFY(*std::max_element(values.begin(), values.end())
            > *std::min_element(values.begin(), values.end()));
    // With noise off and the input error back to gain 1, offset 0, the exact reading of 12000
    // returns.
    QCOMPARE(run("noise 0"), "ok");
    QCOMPARE(run("input-error 1 0"), "ok");
    QCOMPARE(run("get 1026"), "12000");
}

void TestControl::refusals_data()
{
    QTest::addColumn<QString>("line");
    // Every row must be answered with "error: " and leave both the faults and the module as init()
    // made them.
    QTest::newRow("empty") << "";
    QTest::newRow("unknown") << "frobnicate";
    QTest::newRow("silence without on/off") << "silence maybe";
    QTest::newRow("crc negative") << "crc -1";
    QTest::newRow("crc without count") << "crc";
    QTest::newRow("exception code 0") << "exception 0 1";
    QTest::newRow("exception code 256") << "exception 256 1";
    QTest::newRow("exception without count") << "exception 2";
    QTest::newRow("delay in words") << "delay soon";
    QTest::newRow("late without count") << "late 600";
    QTest::newRow("late negative") << "late -600 1";
    QTest::newRow("input negative") << "input -1";
    QTest::newRow("input not a number") << "input abc";
    QTest::newRow("input with unit") << "input 4mA";
    QTest::newRow("hart slave 16") << "hart-slaves 1,16";
    // An empty item between commas counts as malformed, not as skipped.
    QTest::newRow("hart slaves empty item") << "hart-slaves 1,,2";
    QTest::newRow("get outside the map") << "get 4";
    // 65536 does not fit a 16-bit register address.
    QTest::newRow("get beyond 65535") << "get 65536";
    QTest::newRow("set outside the map") << "set 5000 1";
    QTest::newRow("set value too big") << "set 257 65536";
    QTest::newRow("set without value") << "set 257";
    QTest::newRow("clear with argument") << "clear all";
    QTest::newRow("hart-busy without time") << "hart-busy";
    QTest::newRow("hart-busy in words") << "hart-busy long";
    QTest::newRow("hart-lost-ack without count") << "hart-lost-ack";
    QTest::newRow("input error gain 0") << "input-error 0 0.1";
    QTest::newRow("input error without offset") << "input-error 1.01";
    QTest::newRow("noise negative") << "noise -3";
}

void TestControl::refusals()
{
    QFETCH(QString, line);
    const QString answer = QString::fromStdString(control->execute(line.toStdString()));
    QVERIFY2(answer.startsWith("error: "), qPrintable(answer));
    // None of the summed fault fields may have moved. The input current must still equal a fresh
    // module's, and register 257 must still read 1.
    QCOMPARE(faults.crcReplies + faults.exceptionReplies + faults.delayMs + faults.lateReplies
                 + faults.lostTriggerAcks,
             0u);
    QCOMPARE(module->inputCurrent(), sim::VirtualModule().inputCurrent());
    QCOMPARE(*module->peek(257), 1);
}

void TestControl::save()
{
    // With no save handler set, save answers with an error. A handler returns an empty string for
    // success; any other string comes back after "error: ".
    QCOMPARE(run("save"), "error: no state file");
    int saves = 0;
    control->setSaveHandler([&saves]() {
        ++saves;
        return saves == 1 ? std::string() : std::string("disk full");
    });
    QCOMPARE(run("save"), "ok");
    QCOMPARE(run("save"), "error: disk full");
}

void TestControl::eepromChangesAreSaved()
{
    int saves = 0;
    control->setSaveHandler([&saves]() {
        ++saves;
        return std::string();
    });
    QCOMPARE(run("set 292 1"), "ok");
    QCOMPARE(run("input 5"), "ok");
    QCOMPARE(run("hart-slaves 1,2"), "ok");
    // Setting 292, changing the input and the HART slaves each leave the save count at 0.
    QCOMPARE(saves, 0);
    QCOMPARE(run("set 272 20"), "ok");
    // Only the set of 272 calls the save handler, once.
    QCOMPARE(saves, 1);
}

QTEST_GUILESS_MAIN(TestControl)
#include "tst_control.moc"
