// SPDX-License-Identifier: GPL-3.0-or-later
// The bus scan over the in-process line: which answers count, what is read from a module, and
// that the port in force comes back however the scan ends.
#include "link/busscan.h"
#include "link/modbusparams.h"

#include "fakelink.h"
#include "modulefixture.h"

#include <QTest>

namespace {

// A second module on the fixture's line: station 17, 9600 baud, odd parity, number B77.
void addSecondModule(ModuleFixture &fixture)
{
    fixture.link.addModule().loadNonVolatile(
        { { 257, 17 }, { 258, 96 }, { 259, 1 }, { 1, 2 * 2048 + 77 } });
}

QList<sim::LinkCall> callsOf(const ModuleFixture &fixture, sim::LinkCall::Kind kind)
{
    QList<sim::LinkCall> result;
    for (const sim::LinkCall &call : fixture.link.calls()) {
        if (call.kind == kind)
            result.append(call);
    }
    return result;
}

// The last opening is the port in force, then the normal time-out.
void verifyPortInForceRestored(const ModuleFixture &fixture)
{
    const auto opens = callsOf(fixture, sim::LinkCall::Kind::InitComm);
    QVERIFY(!opens.isEmpty());
    QCOMPARE(opens.last().port, std::string("COM1"));
    QCOMPARE(opens.last().baud, 19200);
    QCOMPARE(opens.last().parity, quint8(2));
    QCOMPARE(fixture.timeouts().last(), 500);
    QCOMPARE(fixture.link.calls().back().kind, sim::LinkCall::Kind::SetTout);
}

FoundModule answer(quint8 station, ScanSetting setting, std::optional<ScanSetting> own)
{
    FoundModule m;
    m.station = station;
    m.setting = setting;
    m.typeCode = 18;
    if (own)
        m.own = ModuleLinkSettings { station, own->baud, own->parity };
    return m;
}

} // namespace

using Answers = std::vector<FoundModule>;
Q_DECLARE_METATYPE(Answers)

class TestBusScan : public QObject
{
    Q_OBJECT
private slots:
    void findsEachModuleAtItsOwnSettingOnly();
    void currentSettingAloneFindsOnlyWhatListensThere();
    void cancelEndsBeforeTheNextProbe();
    void exceptionAnswerTakesTheStation();
    void lateReplyOfAFailedTryIsNotTakenForTheNextRegister();
    void portThatDoesNotOpenIsSkipped();
    void keepOwnSettingAnswers_data();
    void keepOwnSettingAnswers();
    void timeoutCoversTheWireTime_data();
    void timeoutCoversTheWireTime();
};

void TestBusScan::findsEachModuleAtItsOwnSettingOnly()
{
    ModuleFixture fixture;
    addSecondModule(fixture);
    const ScanResult result = ScanBus({ QStringLiteral("COM1"), AllScanSettings() });

    QCOMPARE(result.modules.size(), size_t(2));
    const FoundModule &second = result.modules[0]; // 9600 is scanned before 19200
    QCOMPARE(second.station, quint8(17));
    QCOMPARE(second.setting, (ScanSetting { 9600, 1 }));
    QCOMPARE(second.typeCode, quint16(18));
    QCOMPARE(second.exceptionCode, 0);
    QVERIFY(second.registration);
    QCOMPARE(RegistrationText(*second.registration), QStringLiteral("B77"));
    QVERIFY(second.own);
    QCOMPARE(second.own->station, quint16(17));
    QCOMPARE(second.own->baud, 9600);
    QCOMPARE(second.own->parity, quint16(1));
    const FoundModule &first = result.modules[1];
    QCOMPARE(first.station, quint8(1));
    QCOMPARE(first.setting, (ScanSetting { 19200, 2 }));
    QCOMPARE(RegistrationText(*first.registration), QStringLiteral("A280"));

    QVERIFY(!result.cancelled);
    QVERIFY(result.unopened.empty());
    QVERIFY(result.portRestored);
    verifyPortInForceRestored(fixture);
    // One short try per station and setting, then the four reads of each module found.
    QCOMPARE(fixture.transactions().size(), 24 * 247 + 2 * 4);
    QCOMPARE(fixture.timeouts().first(), ScanTimeoutFor(2400, ScanTimeoutMs));
}

void TestBusScan::currentSettingAloneFindsOnlyWhatListensThere()
{
    ModuleFixture fixture;
    addSecondModule(fixture);
    ScanRequest request { QStringLiteral("COM1"), { { 9600, 1 } } };
    request.firstStation = 10;
    request.lastStation = 30;
    const ScanResult result = ScanBus(request);

    QCOMPARE(result.modules.size(), size_t(1));
    QCOMPARE(result.modules[0].station, quint8(17));
    const auto reads = fixture.link.invokes();
    QCOMPARE(reads.front().station, quint8(10));
    QCOMPARE(fixture.transactions().size(), 21 + 4);
    const QStringList found = fixture.transactions().mid(7, 5);
    QCOMPARE(found, (QStringList { "R0x1", "R1x1", "R257x1", "R258x1", "R259x1" }));
}

void TestBusScan::cancelEndsBeforeTheNextProbe()
{
    ModuleFixture fixture;
    int calls = 0;
    ScanProgress last;
    const ScanResult result
        = ScanBus({ QStringLiteral("COM1"), AllScanSettings() }, [&](const ScanProgress &p) {
              last = p;
              return ++calls < 5;
          });

    QVERIFY(result.cancelled);
    // Four probes went out; the fifth was never sent.
    QCOMPARE(fixture.transactions().size(), 4);
    QCOMPARE(last.done, 4);
    QCOMPARE(last.total, 24 * 247);
    QCOMPARE(last.station, quint8(5));
    QVERIFY(result.portRestored);
    verifyPortInForceRestored(fixture);
}

void TestBusScan::exceptionAnswerTakesTheStation()
{
    // Something at station 1 that has no register 0: its station is taken all the same.
    ModuleFixture fixture;
    fixture.command("exception 2 1");
    ScanRequest request { QStringLiteral("COM1"), { { 19200, 2 } } };
    request.lastStation = 3;
    const ScanResult result = ScanBus(request);

    QCOMPARE(result.modules.size(), size_t(1));
    QCOMPARE(result.modules[0].station, quint8(1));
    QCOMPARE(result.modules[0].exceptionCode, 2);
    QVERIFY(!result.modules[0].registration);
    QVERIFY(!result.modules[0].own);
    QCOMPARE(fixture.transactions().size(), 3);
}

// A slow module: a detail read's try gives up, and the reply of the try after it comes only with
// the next register's read (every read is of one register; the reply carries no address). The
// scripted line answers in order, whatever is asked.
void TestBusScan::lateReplyOfAFailedTryIsNotTakenForTheNextRegister()
{
    fakelink::Install();
    ModbusParams = TModbusParams {};
    ModbusParams.PortName = QStringLiteral("COM1");
    constexpr quint16 B77 = 2 * 2048 + 77;
    const fakelink::Reply noAnswer { KALVEX_NO_ANSWER, {} };
    fakelink::Script({
        { 0, { 18 } }, // type code
        noAnswer,
        { 0, { B77 } },
        { 0, { B77 } }, // registration number
        { 0, { B77 } },
        { 0, { 1 } },
        { 0, { 1 } }, // address, after the late registration
        { 0, { 192 } },
        { 0, { 192 } }, // baud
        { 0, { 2 } },
        { 0, { 2 } }, // parity
    });
    ScanRequest request { QStringLiteral("COM1"), { { 19200, 2 } } };
    request.lastStation = 1;
    const ScanResult result = ScanBus(request);

    QCOMPARE(result.modules.size(), size_t(1));
    const FoundModule &module = result.modules[0];
    QCOMPARE(RegistrationText(*module.registration), QStringLiteral("B77"));
    QVERIFY(module.own);
    QCOMPARE(module.own->station, quint16(1));
    QCOMPARE(module.own->baud, 19200);
    QCOMPARE(module.own->parity, quint16(2));
    QCOMPARE(fakelink::Calls().size(), 11);
}

void TestBusScan::portThatDoesNotOpenIsSkipped()
{
    ModuleFixture fixture;
    fixture.link.setInitCommResult("COM2", 20);
    const ScanResult result = ScanBus({ QStringLiteral("COM2"), { { 9600, 0 }, { 19200, 2 } } });

    QVERIFY(result.modules.empty());
    QCOMPARE(result.unopened, (std::vector<ScanSetting> { { 9600, 0 }, { 19200, 2 } }));
    QVERIFY(fixture.transactions().isEmpty());
    QVERIFY(result.portRestored);
    verifyPortInForceRestored(fixture);

    // And when the port in force will not open again either, the scan says so.
    fixture.link.setInitCommResult("COM1", 20);
    QVERIFY(!ScanBus({ QStringLiteral("COM2"), { { 9600, 0 } } }).portRestored);
    QCOMPARE(fixture.timeouts().last(), 500);
}

void TestBusScan::keepOwnSettingAnswers_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QList<int>>("kept");
    const ScanSetting n96 { 9600, 0 }, o96 { 9600, 1 }, e96 { 9600, 2 }, e192 { 19200, 2 };

    QTest::newRow("heard at every parity, own among them")
        << Answers { answer(17, n96, o96), answer(17, o96, o96), answer(17, e96, o96) }
        << QList<int> { 1 };
    QTest::newRow("own setting not scanned: every answer stays")
        << Answers { answer(17, n96, o96), answer(17, e96, o96) } << QList<int> { 0, 1 };
    QTest::newRow("two modules at one station, each at its own setting")
        << Answers { answer(5, o96, o96), answer(5, e192, e192) } << QList<int> { 0, 1 };
    QTest::newRow("another station at the own setting does not count")
        << Answers { answer(3, n96, o96), answer(4, o96, o96) } << QList<int> { 0, 1 };
    QTest::newRow("own settings unknown")
        << Answers { answer(2, n96, std::nullopt), answer(2, o96, o96) } << QList<int> { 0, 1 };
}

void TestBusScan::keepOwnSettingAnswers()
{
    QFETCH(Answers, answers);
    QFETCH(QList<int>, kept);
    const Answers result = KeepOwnSettingAnswers(answers);
    QCOMPARE(int(result.size()), int(kept.size()));
    for (int i = 0; i < kept.size(); ++i) {
        QCOMPARE(result[size_t(i)].station, answers[size_t(kept[i])].station);
        QCOMPARE(result[size_t(i)].setting, answers[size_t(kept[i])].setting);
    }
}

void TestBusScan::timeoutCoversTheWireTime_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("timeout");
    // 15 characters of 11 bits: 68.75 ms at 2400 baud, 1.43 ms at 115200, rounded up.
    QTest::newRow("2400") << 2400 << 50 + 69;
    QTest::newRow("19200") << 19200 << 50 + 9;
    QTest::newRow("115200") << 115200 << 50 + 2;
}

void TestBusScan::timeoutCoversTheWireTime()
{
    QFETCH(int, baud);
    QFETCH(int, timeout);
    QCOMPARE(ScanTimeoutFor(baud, 50), timeout);
}

QTEST_GUILESS_MAIN(TestBusScan)
#include "tst_busscan.moc"
