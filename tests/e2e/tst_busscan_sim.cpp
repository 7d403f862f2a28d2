// SPDX-License-Identifier: GPL-3.0-or-later
// The bus scan through the real libkalvex on one vk280-sim line with two modules: station 1
// (answering at any speed, as a lone module does) and station 17 at 9600 baud, odd parity.
#include "link/busscan.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"

#include "kalvexlibrary.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

class TestBusScanSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void findsEachModuleAtItsSettingOnly();
    void cancelStopsWithinOneTimeout();

private:
    // A read of the module at station 1 through the port in force.
    qint32 readStationOne()
    {
        quint16 value = 0;
        return LinkLibrary().invoke_modb(1, 3, 0, 1, &value);
    }

    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
};

void TestBusScanSim::initTestCase()
{
    QString error;
    const KalvexEntryPoints *kalvex = loadKalvex(&error);
    QVERIFY2(kalvex, qPrintable(error));
    BindLinkLibrary(*kalvex);
}

void TestBusScanSim::init()
{
    sim = std::make_unique<SimProcess>(dir.path());
    QVERIFY2(sim->start({ "--station", "1", "--station", "17:9600:odd" }),
             qPrintable(sim->errorString()));
    ModbusParams = TModbusParams {};
    ModbusParams.PortName = sim->linkPath();
    QCOMPARE(LinkLibrary().init_comm(ModbusParams.PortName.toLocal8Bit().constData(), 19200, 2), 0);
}

void TestBusScanSim::cleanup()
{
    LinkLibrary().init_comm("", 19200, 0); // closes the port
    sim.reset();
}

void TestBusScanSim::findsEachModuleAtItsSettingOnly()
{
    ScanRequest request { ModbusParams.PortName, {} };
    for (qint32 baud : { 9600, 19200 })
        for (quint8 parity : { 0, 1, 2 })
            request.settings.push_back({ baud, parity });
    request.lastStation = 18;
    const ScanResult result = ScanBus(request);

    // Station 1 answers at 9600 too and a pty carries no parity, but each module is listed once,
    // at the setting it names as its own; station 17 is silent at 19200.
    QCOMPARE(result.modules.size(), size_t(2));
    const FoundModule &seventeen = result.modules[0];
    QCOMPARE(seventeen.station, quint8(17));
    QCOMPARE(seventeen.setting, (ScanSetting { 9600, 1 }));
    QCOMPARE(seventeen.typeCode, quint16(18));
    QVERIFY(seventeen.own);
    QCOMPARE(seventeen.own->baud, 9600);
    QCOMPARE(seventeen.own->parity, quint16(1));
    const FoundModule &one = result.modules[1];
    QCOMPARE(one.station, quint8(1));
    QCOMPARE(one.setting, (ScanSetting { 19200, 2 }));
    QCOMPARE(RegistrationText(*one.registration), QStringLiteral("A280"));
    QVERIFY(!result.cancelled);
    QVERIFY(result.unopened.empty());

    // Back at 19200 with the normal time-out: station 1 answers, 17 does not.
    QVERIFY(result.portRestored);
    QCOMPARE(readStationOne(), 0);
    quint16 value = 0;
    QCOMPARE(LinkLibrary().invoke_modb(17, 3, 0, 1, &value), 14);
    const QStringList log = sim->logLines();
    QVERIFY(!log.filter("station=17 fn=3 first=259 count=1 result=ok values=1").isEmpty());
}

void TestBusScanSim::cancelStopsWithinOneTimeout()
{
    // Nobody at 2..247: every station waits its time-out, and libkalvex lets the line settle
    // after each silent one; a cancel must not add a probe to that.
    ScanRequest request { ModbusParams.PortName, { { 9600, 1 } } };
    request.firstStation = 2;
    request.timeoutMs = 200;
    int calls = 0;
    QElapsedTimer sinceCancel;
    const ScanResult result = ScanBus(request, [&](const ScanProgress &) {
        if (++calls < 3)
            return true;
        sinceCancel.start();
        return false;
    });
    const qint64 stopMs = sinceCancel.elapsed();

    QVERIFY(result.cancelled);
    QCOMPARE(calls, 3);
    QVERIFY2(stopMs < ScanTimeoutFor(9600, request.timeoutMs), qPrintable(QString::number(stopMs)));
    QVERIFY(result.portRestored);
    QCOMPARE(readStationOne(), 0);
}

QTEST_GUILESS_MAIN(TestBusScanSim)
#include "tst_busscan_sim.moc"
