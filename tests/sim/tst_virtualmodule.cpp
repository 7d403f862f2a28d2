// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual module on its own: access rules, unlock, restart, HART, current and flags, with
// the clock driven by the test.
#include "sim/fixedpoint.h"
#include "sim/virtualmodule.h"

#include <QTest>

#include <cmath>
#include <vector>

using sim::Reply;
using sim::VirtualModule;

namespace {

// Exercises VirtualModule directly through serve with functions 3 and 16, with time moved only by
// advance, so each rule is checked without framing or a port. serve answers Ok, an exception code
// or Silent, and outcome folds these into one int for the table-driven rows. A write of Command to
// 1912 arms one protected write. A write of Command to 1911 starts a restart, during which the
// module stays silent and after which the stored settings take effect. The HART request at 292,
// the trigger at 295, the modem state at 768 and the reply at 398 form one exchange, timed by the
// module's clock.
constexpr int Silent = -1;
constexpr uint16_t Command = 0xAAAA;

// 0 for an acknowledged request, the exception code, or Silent.
int outcome(const Reply &reply)
{
    // Silent becomes -1, kept apart from 0 and from the exception codes the tests expect.
    switch (reply.kind) {
    case Reply::Kind::Ok:
        return 0;
    case Reply::Kind::Exception:
        return reply.exceptionCode;
    case Reply::Kind::Silent:
        return Silent;
    }
    // Reached only for a kind outside the three named ones.
    return Silent;
}

int write(VirtualModule &module, uint16_t first, const std::vector<uint16_t> &values)
{
    return outcome(module.serve(16, first, uint16_t(values.size()), values.data()));
}

std::vector<uint16_t> read(VirtualModule &module, uint16_t first, uint16_t count)
{
    // A read passes no values; a refused read gives back an empty vector.
    const Reply reply = module.serve(3, first, count, nullptr);
    return reply.kind == Reply::Kind::Ok ? reply.values : std::vector<uint16_t> {};
}

uint16_t readOne(VirtualModule &module, uint16_t address)
{
    const std::vector<uint16_t> values = read(module, address, 1);
    // The fallback marks a failed read, so comparing it against a real value fails.
    return values.empty() ? 0xDEAD : values[0];
}

// Unlocked write of the four input coefficient words, then a restart that puts them in force.
void calibrate(VirtualModule &module, const std::vector<uint16_t> &inputWords)
{
    QCOMPARE(write(module, 1912, { Command }), 0);
    QCOMPARE(write(module, 8, inputWords), 0);
    QCOMPARE(write(module, 1911, { Command }), 0);
    // A full DefaultRestartMs brings the module back with the new coefficients in force.
    module.advance(VirtualModule::DefaultRestartMs);
    QVERIFY(!module.restarting());
}

std::vector<uint16_t> words(const QList<quint16> &list)
{
    return { list.begin(), list.end() };
}

std::vector<uint8_t> unpackHart(const std::vector<uint16_t> &registers, size_t count)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(uint8_t(registers[i / 2] >> (i % 2 ? 8 : 0)));
    return bytes;
}

} // namespace

class TestVirtualModule : public QObject
{
    Q_OBJECT

private slots:
    void accessRules_data();
    void accessRules();
    void writtenValuesAreChecked_data();
    void writtenValuesAreChecked();
    void refusedWriteStoresNothing();
    void unlockArmsTheNextWriteOnly_data();
    void unlockArmsTheNextWriteOnly();
    void restartSilencesThenBringsTheStoredSettings();
    void hartExchange_data();
    void hartExchange();
    void hartModemPollsOncePerPeriod();
    void hartBusyKeepsThePreviousReply();
    void currentFromCoefficients_data();
    void currentFromCoefficients();
    void coefficientsTakeEffectAtRestart();
    void calibrationMakesItReadMicroampere();
    void flags_data();
    void flags();
    void pinnedLiveRegister();
};

void TestVirtualModule::accessRules_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("expected");

    QTest::newRow("read 0..3") << 3 << 0 << 4 << 0;
    // One unmapped register in the range refuses the whole read with exception 2.
    QTest::newRow("read 3..4, 4 is no register") << 3 << 3 << 2 << 2;
    QTest::newRow("read coefficients, write-only") << 3 << 8 << 8 << 2;
    QTest::newRow("read 256..259") << 3 << 256 << 4 << 0;
    QTest::newRow("read 272..274") << 3 << 272 << 3 << 0;
    QTest::newRow("read 288..291") << 3 << 288 << 4 << 0;
    QTest::newRow("read HART request, write-only") << 3 << 292 << 3 << 2;
    QTest::newRow("read HART reply 398..412") << 3 << 398 << 15 << 0;
    // The HART reply spans 15 registers, 398 to 412; one more runs off its end.
    QTest::newRow("read 398..413, one too many") << 3 << 398 << 16 << 2;
    QTest::newRow("read 768..769") << 3 << 768 << 2 << 0;
    QTest::newRow("read 1024..1026") << 3 << 1024 << 3 << 0;
    QTest::newRow("read 1024..1027") << 3 << 1024 << 4 << 2;
    QTest::newRow("read restart command") << 3 << 1911 << 1 << 2;
    QTest::newRow("read outside the map") << 3 << 2000 << 125 << 2;
    // Addresses 65535 and 65536 run past the 16-bit address space, so the read is refused with 2.
    QTest::newRow("read past 65535") << 3 << 65535 << 2 << 2;
    // A bad count gives exception 3 even where the range also holds unmapped registers (0..125
    // includes 4). Reads allow 1 to 125 registers, and the 124 row shows writes are held lower.
    QTest::newRow("read of 0") << 3 << 1024 << 0 << 3;
    QTest::newRow("read of 126") << 3 << 0 << 126 << 3;
    QTest::newRow("write type code, read-only") << 16 << 0 << 1 << 2;
    QTest::newRow("write software version, read-only") << 16 << 3 << 1 << 2;
    QTest::newRow("write HART version, read-only") << 16 << 288 << 1 << 2;
    QTest::newRow("write HART reply, read-only") << 16 << 398 << 1 << 2;
    QTest::newRow("write modem state, read-only") << 16 << 768 << 1 << 2;
    QTest::newRow("write current value, read-only") << 16 << 1026 << 1 << 2;
    QTest::newRow("write 1913, no register") << 16 << 1913 << 1 << 2;
    QTest::newRow("write of 124") << 16 << 304 << 124 << 3;
    // Any function other than 3 and 16 is exception 1, whatever the address.
    QTest::newRow("function 4") << 4 << 1024 << 1 << 1;
    QTest::newRow("function 6") << 6 << 272 << 1 << 1;
}

void TestVirtualModule::accessRules()
{
    QFETCH(int, function);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, expected);
    VirtualModule module;
    const std::vector<uint16_t> values(size_t(count), 0);
    QCOMPARE(
        outcome(module.serve(uint8_t(function), uint16_t(first), uint16_t(count), values.data())),
        expected);
}

void TestVirtualModule::writtenValuesAreChecked_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QList<quint16>>("values");
    QTest::addColumn<int>("expected");

    QTest::newRow("station 1..247") << 257 << QList<quint16> { 247 } << 0;
    // The station must be 1..247: 0 and 248 are refused with 3.
    QTest::newRow("station 0") << 257 << QList<quint16> { 0 } << 3;
    QTest::newRow("station 248") << 257 << QList<quint16> { 248 } << 3;
    // Baud is stored divided by 100: 1152 is accepted, 1000 is not.
    QTest::newRow("baud 1152") << 258 << QList<quint16> { 1152 } << 0;
    QTest::newRow("baud 1000") << 258 << QList<quint16> { 1000 } << 3;
    QTest::newRow("parity 3") << 259 << QList<quint16> { 3 } << 3;
    QTest::newRow("operating 10, 1, 2") << 272 << QList<quint16> { 10, 1, 2 } << 0;
    QTest::newRow("operating 2000, 0, 0") << 272 << QList<quint16> { 2000, 0, 0 } << 0;
    QTest::newRow("integration 150") << 272 << QList<quint16> { 150, 0, 0 } << 3;
    QTest::newRow("integration 2100") << 272 << QList<quint16> { 2100, 0, 0 } << 3;
    QTest::newRow("input mode 2") << 272 << QList<quint16> { 1000, 2, 0 } << 3;
    QTest::newRow("output mode 3") << 272 << QList<quint16> { 1000, 0, 3 } << 3;
    QTest::newRow("HART 1, 255, 20") << 289 << QList<quint16> { 1, 255, 20 } << 0;
    QTest::newRow("HART master 2") << 289 << QList<quint16> { 2, 3, 3 } << 3;
    QTest::newRow("HART period 0") << 289 << QList<quint16> { 0, 0, 3 } << 3;
    QTest::newRow("HART retries 2") << 289 << QList<quint16> { 0, 3, 2 } << 3;
    // The HART request is slave, command and data byte count: slave up to 15, count up to 25.
    QTest::newRow("HART request 15, 255, 25") << 292 << QList<quint16> { 15, 255, 25 } << 0;
    QTest::newRow("HART slave 16") << 292 << QList<quint16> { 16, 0, 0 } << 3;
    QTest::newRow("HART 26 bytes") << 292 << QList<quint16> { 0, 0, 26 } << 3;
    // The trigger, restart and unlock registers accept only Command.
    QTest::newRow("HART trigger 0x5555") << 295 << QList<quint16> { 0x5555 } << 3;
    QTest::newRow("restart 1") << 1911 << QList<quint16> { 1 } << 3;
    QTest::newRow("unlock 0xAAAB") << 1912 << QList<quint16> { 0xAAAB } << 3;
    QTest::newRow("calibration date 0xFFFF") << 256 << QList<quint16> { 0xFFFF } << 0;
}

void TestVirtualModule::writtenValuesAreChecked()
{
    QFETCH(int, address);
    QFETCH(QList<quint16>, values);
    QFETCH(int, expected);
    VirtualModule module;
    QCOMPARE(write(module, uint16_t(address), words(values)), expected);
}

void TestVirtualModule::refusedWriteStoresNothing()
{
    VirtualModule module;
    // Output mode 7 spoils the whole write, so the valid first two words are not stored either.
    QCOMPARE(write(module, 272, { 500, 1, 7 }), 3);
    QCOMPARE(read(module, 272, 3), (std::vector<uint16_t> { 1000, 0, 0 }));
    QCOMPARE(write(module, 272, { 500, 1, 2 }), 0);
    QCOMPARE(read(module, 272, 3), (std::vector<uint16_t> { 500, 1, 2 }));
}

void TestVirtualModule::unlockArmsTheNextWriteOnly_data()
{
    QTest::addColumn<bool>("unlock");
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("expected");

    // Register 2 is protected: without an armed unlock, a write to it is exception 4.
    QTest::newRow("no unlock") << false << "" << 4;
    QTest::newRow("right after the unlock") << true << "" << 0;
    // A read leaves the unlock armed, while any write after it, even a refused one, spends it.
    QTest::newRow("a read in between") << true << "read" << 0;
    QTest::newRow("a plain write in between") << true << "plain write" << 4;
    QTest::newRow("a refused write in between") << true << "refused write" << 4;
    // A protected write to register 1 uses up the unlock itself, leaving none for register 2.
    QTest::newRow("a protected write in between") << true << "protected write" << 4;
    // An unlock with a wrong value is refused and arms nothing.
    QTest::newRow("unlock with another value") << false << "bad unlock" << 4;
}

void TestVirtualModule::unlockArmsTheNextWriteOnly()
{
    QFETCH(bool, unlock);
    QFETCH(QString, between);
    QFETCH(int, expected);
    VirtualModule module;
    if (unlock)
        QCOMPARE(write(module, 1912, { Command }), 0);
    if (between == "read")
        QCOMPARE(read(module, 1024, 3).size(), 3u);
    else if (between == "plain write")
        QCOMPARE(write(module, 257, { 1 }), 0);
    else if (between == "refused write")
        QCOMPARE(write(module, 0, { 18 }), 2);
    else if (between == "protected write")
        QCOMPARE(write(module, 1, { 7 }), 0);
    else if (between == "bad unlock")
        QCOMPARE(write(module, 1912, { 0x5555 }), 3);

    const uint16_t before = readOne(module, 2);
    QCOMPARE(write(module, 2, { 0x6B26 }), expected);
    // After a refusal, register 2 must still hold what it held before.
    QCOMPARE(readOne(module, 2), expected == 0 ? uint16_t(0x6B26) : before);
}

void TestVirtualModule::restartSilencesThenBringsTheStoredSettings()
{
    VirtualModule module;
    QCOMPARE(write(module, 257, { 7 }), 0);
    QCOMPARE(write(module, 258, { 96 }), 0);
    QCOMPARE(write(module, 259, { 0 }), 0);
    QCOMPARE(write(module, 272, { 2000, 1, 2 }), 0);
    // Stored, not yet in force.
    QCOMPARE(module.settings().station, 1);

    QCOMPARE(write(module, 1911, { Command }), 0);
    QVERIFY(module.restarting());
    // During the restart the module answers nothing, not even a read of a live register.
    QCOMPARE(outcome(module.serve(3, 1024, 1, nullptr)), Silent);
    module.advance(VirtualModule::DefaultRestartMs - 1);
    QCOMPARE(outcome(module.serve(3, 1024, 1, nullptr)), Silent);

    module.advance(1);
    QVERIFY(!module.restarting());
    QCOMPARE(module.settings().station, 7);
    // The stored baud of 96 comes into force as 9600.
    QCOMPARE(module.settings().baud, 9600u);
    QCOMPARE(module.settings().parity, 0);
    QCOMPARE(read(module, 272, 3), (std::vector<uint16_t> { 2000, 1, 2 }));
    // Data not valid for one integration time (now 2000 ms), then valid.
    QCOMPARE(readOne(module, 1025) & 2, 2);
    module.advance(1999);
    QCOMPARE(readOne(module, 1025) & 2, 2);
    module.advance(1);
    QCOMPARE(readOne(module, 1025) & 2, 0);
}

void TestVirtualModule::hartExchange_data()
{
    QTest::addColumn<int>("slaves");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("dataStart");

    // slaves is a bit mask: 0x0001 is slave 0 alone, 0x0009 is slaves 0 and 3.
    QTest::newRow("identity of slave 0") << 0x0001 << 0 << 0 << 0 << 12 << QByteArray("\xFE", 1);
    // Unit 39 (mA), then 7.0f big-endian: slave 3 reads 4 mA + its address.
    QTest::newRow("primary variable of slave 3")
        << 0x0009 << 3 << 1 << 0 << 5 << QByteArray("\x27\x40\xE0\x00\x00", 5);
    // 7.0 mA and 18.75 %.
    QTest::newRow("loop current of slave 3")
        << 0x0009 << 3 << 2 << 0 << 8 << QByteArray("\x40\xE0\x00\x00\x41\x96\x00\x00", 8);
    // The current, then four unit-and-value pairs: mA, °C, bar, %.
    QTest::newRow("variables of slave 3")
        << 0x0009 << 3 << 3 << 0 << 24
        << QByteArray("\x40\xE0\x00\x00\x27\x40\xE0\x00\x00\x20\x41\xC8\x00\x00\x07\x3F"
                      "\x81\xA9\xFC\x39\x41\x96\x00\x00",
                      24);
    // "VK280 SIM SLAVE 03" and blanks in packed ASCII.
    QTest::newRow("message of slave 3")
        << 0x0009 << 3 << 12 << 0 << 24
        << QByteArray("\x58\xBC\xB8\xC2\x04\xC9\x36\x04\xCC\x05\x61\x60\xC3\x38\x20\x82"
                      "\x08\x20\x82\x08\x20\x82\x08\x20",
                      24);
    // "SLAVE03 ", "VIRTUAL DEVICE  ", 15.03.2024.
    QTest::newRow("tag of slave 3")
        << 0x0009 << 3 << 13 << 0 << 21
        << QByteArray("\x4C\xC0\x56\x17\x0C\xE0\x58\x94\x94\x54\x13\x20\x10\x55\x89\x0C"
                      "\x58\x20\x0F\x03\x7C",
                      21);
    // Slave 2 is not in the mask, so the reply is status 0xFFFF with no data.
    QTest::newRow("absent slave") << 0x0001 << 2 << 0 << 0xFFFF << 0 << QByteArray();
    // Command 48 is not served, so the reply is status 0x0040 with no data.
    QTest::newRow("unknown command") << 0x0001 << 0 << 48 << 0x0040 << 0 << QByteArray();
}

void TestVirtualModule::hartExchange()
{
    QFETCH(int, slaves);
    QFETCH(int, address);
    QFETCH(int, command);
    QFETCH(int, status);
    QFETCH(int, count);
    QFETCH(QByteArray, dataStart);
    VirtualModule module;
    module.setHartSlaves(uint16_t(slaves));
    // 769 reads back the slave mask as it was set.
    QCOMPARE(readOne(module, 769), slaves);
    // The third word is the request's data byte count, 0 here.
    QCOMPARE(write(module, 292, { uint16_t(address), uint16_t(command), 0 }), 0);
    QCOMPARE(write(module, 295, { Command }), 0);

    // 768 is the modem state: 1 while busy with an exchange, 0 when ready, 2 while polling.
    QCOMPARE(readOne(module, 768), 1);
    // A second trigger while busy is refused with exception 6.
    QCOMPARE(write(module, 295, { Command }), 6);
    module.advance(VirtualModule::HartBusyMs - 1);
    QCOMPARE(readOne(module, 768), 1);
    // With the default modem, the reply registers read zero until the exchange completes.
    QCOMPARE(read(module, 398, 2), (std::vector<uint16_t> { 0, 0 }));
    module.advance(1);
    QCOMPARE(readOne(module, 768), 0);

    QCOMPARE(read(module, 398, 2), (std::vector<uint16_t> { uint16_t(count), uint16_t(status) }));
    // The 13 registers from 400 hold up to 26 bytes, of which only the first count bytes belong to
    // the reply.
    const std::vector<uint8_t> data = unpackHart(read(module, 400, 13), size_t(count));
    QVERIFY(data.size() >= size_t(dataStart.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(data.data()), dataStart.size()), dataStart);
    // In an identity reply, the last data byte is the slave's own address.
    if (status == 0 && command == 0)
        QCOMPARE(data.back(), uint8_t(address));
}

void TestVirtualModule::hartModemPollsOncePerPeriod()
{
    VirtualModule module;
    // The HART settings are master 0, period 1 and retries 3; a period of 1 makes the first poll
    // due after 60000 ms.
    QCOMPARE(write(module, 289, { 0, 1, 3 }), 0);
    module.advance(60000 - 1);
    QCOMPARE(readOne(module, 768), 0);
    module.advance(1);
    QCOMPARE(readOne(module, 768), 2);
    // While the modem polls, a trigger is refused as busy.
    QCOMPARE(write(module, 295, { Command }), 6);
    module.advance(VirtualModule::HartPollingMs);
    QCOMPARE(readOne(module, 768), 0);
    QCOMPARE(write(module, 295, { Command }), 0);
}

// A modem that keeps its previous reply readable while busy with the next exchange: the reply
// registers change only when the modem is ready again, and a shorter reply leaves none of the
// longer one behind.
void TestVirtualModule::hartBusyKeepsThePreviousReply()
{
    VirtualModule module;
    // Sets an 800 ms busy time in place of the default, during which the old reply stays readable.
    module.setHartBusy(800);
    QCOMPARE(write(module, 292, { 0, 3, 0 }), 0);
    QCOMPARE(write(module, 295, { Command }), 0);
    module.advance(800);
    QCOMPARE(readOne(module, 768), 0);
    const std::vector<uint16_t> variables = read(module, 398, 15);
    // Command 3 answers with 24 data bytes.
    QCOMPARE(variables[0], 24);

    QCOMPARE(write(module, 292, { 0, 1, 0 }), 0);
    QCOMPARE(write(module, 295, { Command }), 0);
    QCOMPARE(readOne(module, 768), 1);
    module.advance(799);
    QCOMPARE(readOne(module, 768), 1);
    // Still busy, so the reply registers are exactly those of the previous exchange.
    QCOMPARE(read(module, 398, 15), variables);
    module.advance(1);
    QCOMPARE(readOne(module, 768), 0);
    const std::vector<uint16_t> primary = read(module, 398, 15);
    QCOMPARE(primary[0], 5);
    // Five bytes fill the registers at indices 2..4. Everything after them must be zero, with
    // nothing left over from the 24-byte reply.
    QCOMPARE(std::vector<uint16_t>(primary.begin() + 5, primary.end()),
             std::vector<uint16_t>(10, 0));

    // Back to the default modem, which clears the reply to zeros as soon as it is triggered.
    module.setHartBusy(std::nullopt);
    QCOMPARE(write(module, 295, { Command }), 0);
    QCOMPARE(read(module, 398, 2), (std::vector<uint16_t> { 0, 0 }));
}

void TestVirtualModule::currentFromCoefficients_data()
{
    QTest::addColumn<QList<quint16>>("coefficients");
    QTest::addColumn<double>("milliampere");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("tolerance");

    const QList<quint16> neutral { 0x0001, 0x0000, 0x0000, 0x0000 };
    // The wizard's coefficients for readings 2633 and 52464: gain 19000 / 49831, offset
    // 1000 - 2633 * gain.
    const QList<quint16> calibrated { 0x0000, 0x619B, 0xFFFC, 0x1115 };
    // Neutral coefficients give the raw reading: about 2633 at 1 mA and 52464 at 20 mA.
    QTest::newRow("neutral, 1 mA") << neutral << 1.0 << 2633 << 1;
    QTest::newRow("neutral, 20 mA") << neutral << 20.0 << 52464 << 1;
    // 30 mA would read about 52464 + 10 * 2623 ≈ 78700, more than a word holds, so the value
    // saturates at 65535.
    QTest::newRow("neutral, beyond the word") << neutral << 30.0 << 65535 << 0;
    // Calibrated, 20 mA gives 1000 + (52464 - 2633) * 19000 / 49831 = 20000, so the value is in
    // microamperes.
    QTest::newRow("calibrated, 1 mA") << calibrated << 1.0 << 1000 << 1;
    QTest::newRow("calibrated, 4 mA") << calibrated << 4.0 << 4000 << 2;
    QTest::newRow("calibrated, 20 mA") << calibrated << 20.0 << 20000 << 2;
    // The gain words 0x0000, 0x7FFF, just under one half, halve the raw 52464 to 26232.
    QTest::newRow("half gain, 20 mA")
        << QList<quint16> { 0x0000, 0x7FFF, 0x0000, 0x0000 } << 20.0 << 26232 << 1;
    // An offset of -100 at 0 mA gives a negative result, which reads as 0 rather than wrapping.
    QTest::newRow("offset -100 below zero, 0 mA")
        << QList<quint16> { 0x0001, 0x0000, 0xFF9C, 0x0000 } << 0.0 << 0 << 0;
}

void TestVirtualModule::currentFromCoefficients()
{
    QFETCH(QList<quint16>, coefficients);
    QFETCH(double, milliampere);
    QFETCH(int, expected);
    QFETCH(int, tolerance);
    VirtualModule module;
    calibrate(module, words(coefficients));
    module.setInputCurrent(milliampere);
    // 1026 is the live current value, computed with the coefficients in force.
    const int value = readOne(module, 1026);
    QVERIFY2(std::abs(value - expected) <= tolerance,
             qPrintable(QStringLiteral("read %1, expected %2").arg(value).arg(expected)));
}

void TestVirtualModule::coefficientsTakeEffectAtRestart()
{
    VirtualModule module;
    module.setInputCurrent(1.0);
    // A fresh module reads 1 mA as about 1000, so its factory coefficients are already calibrated.
    const uint16_t calibrated = readOne(module, 1026);
    QVERIFY(std::abs(calibrated - 1000) <= 1);
    QCOMPARE(write(module, 1912, { Command }), 0);
    // Eight words from 8; the first four are the input coefficients that calibrate writes, set
    // neutral here.
    QCOMPARE(write(module, 8, { 1, 0, 0, 0, 1, 0, 0, 0 }), 0);
    // Written but not yet in force, so the reading stays unchanged until the restart.
    QCOMPARE(readOne(module, 1026), calibrated);
    QCOMPARE(write(module, 1911, { Command }), 0);
    module.advance(VirtualModule::DefaultRestartMs);
    // After the restart, the neutral input coefficients give the raw reading of about 2633.
    QVERIFY(std::abs(readOne(module, 1026) - 2633) <= 1);
}

void TestVirtualModule::calibrationMakesItReadMicroampere()
{
    // The wizard's way: readings under neutral coefficients, a straight line through them.
    VirtualModule module;
    calibrate(module, { 1, 0, 0, 0 });
    module.setInputCurrent(1.0);
    const double r1 = readOne(module, 1026);
    module.setInputCurrent(20.0);
    const double r20 = readOne(module, 1026);
    // The gain maps the 19 mA between the two readings onto 19000, and the offset moves the 1 mA
    // reading to 1000.
    const double gain = 19000.0 / (r20 - r1);
    const sim::FixedWords g = sim::encodeFixed(gain);
    const sim::FixedWords o = sim::encodeFixed(1000.0 - r1 * gain);
    // Each coefficient goes in as encodeFixed's high word then low word, gain before offset.
    calibrate(module, { g.high, g.low, o.high, o.low });

    for (const double ma : { 1.0, 4.0, 12.0, 20.0 }) {
        module.setInputCurrent(ma);
        const int value = readOne(module, 1026);
        QVERIFY2(std::abs(value - ma * 1000) <= 2,
                 qPrintable(QStringLiteral("%1 mA read %2").arg(ma).arg(value)));
    }
}

void TestVirtualModule::flags_data()
{
    QTest::addColumn<int>("inputMode");
    QTest::addColumn<double>("milliampere");
    QTest::addColumn<bool>("adcError");
    QTest::addColumn<bool>("checksumError");
    QTest::addColumn<int>("moduleFlags");
    QTest::addColumn<int>("dataFlags");

    // Bit 1 of 1025 flags an input out of range. In 0..20 mA mode the limit lies between 20.5 and
    // 20.6 mA. In 4..20 mA mode it lies between 3.7 and 3.8 mA below, and 21 mA is also flagged.
    QTest::newRow("0..20 mA at 0 mA") << 0 << 0.0 << false << false << 0 << 0;
    QTest::newRow("0..20 mA at 20.5 mA") << 0 << 20.5 << false << false << 0 << 0;
    QTest::newRow("0..20 mA at 20.6 mA") << 0 << 20.6 << false << false << 0 << 1;
    QTest::newRow("4..20 mA at 3.8 mA") << 1 << 3.8 << false << false << 0 << 0;
    QTest::newRow("4..20 mA at 3.7 mA") << 1 << 3.7 << false << false << 0 << 1;
    QTest::newRow("4..20 mA at 21 mA") << 1 << 21.0 << false << false << 0 << 1;
    // ADC and checksum errors set 0x10 and 0x08 in 1024 and leave the data flags alone.
    QTest::newRow("ADC error") << 0 << 12.0 << true << false << 0x10 << 0;
    QTest::newRow("checksum error") << 0 << 12.0 << false << true << 0x08 << 0;
    QTest::newRow("both errors") << 0 << 12.0 << true << true << 0x18 << 0;
}

void TestVirtualModule::flags()
{
    QFETCH(int, inputMode);
    QFETCH(double, milliampere);
    QFETCH(bool, adcError);
    QFETCH(bool, checksumError);
    QFETCH(int, moduleFlags);
    QFETCH(int, dataFlags);
    VirtualModule module;
    // The input mode is the second word at 272, and it takes effect only after the restart that
    // follows.
    QCOMPARE(write(module, 272, { 1000, uint16_t(inputMode), 0 }), 0);
    QCOMPARE(write(module, 1911, { Command }), 0);
    // One extra integration time of 1000 ms clears the data-not-valid bit 2, so only the range
    // flag can remain.
    module.advance(VirtualModule::DefaultRestartMs + 1000);
    module.setInputCurrent(milliampere);
    module.setAdcError(adcError);
    module.setChecksumError(checksumError);
    QCOMPARE(read(module, 1024, 2),
             (std::vector<uint16_t> { uint16_t(moduleFlags), uint16_t(dataFlags) }));
}

void TestVirtualModule::pinnedLiveRegister()
{
    VirtualModule module;
    // poke pins a live register to a value; 1025 is not pinned here and reads 0.
    QVERIFY(module.poke(1024, 0xFFE7));
    QVERIFY(module.poke(1026, 0xFFFF));
    QCOMPARE(read(module, 1024, 3), (std::vector<uint16_t> { 0xFFE7, 0, 0xFFFF }));
    module.unpin(1026);
    // Unpinned, 1026 again reads the module's own current, 12000 for an untouched module.
    QCOMPARE(readOne(module, 1026), 12000);
    // 4 is no register, so poke refuses it.
    QVERIFY(!module.poke(4, 1));
}

QTEST_GUILESS_MAIN(TestVirtualModule)
#include "tst_virtualmodule.moc"
