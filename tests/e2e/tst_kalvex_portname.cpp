// SPDX-License-Identifier: GPL-3.0-or-later
// The port names libkalvex accepts, the devices and gateways they name, the default devices
// included (the end-to-end test can only reach names that point at a sim).
#include "kalvex/portname.h"

#include <QTest>

// Each test runs the kalvex name functions in-process, with no sim and no port; each data row is
// one port name and what it must resolve to, so a new case is just one more row.
class TestKalvexPortName : public QObject
{
    Q_OBJECT

private slots:
    void devicePathForPort_data();
    void devicePathForPort();
    void nullNameNamesNoDevice();
    void networkEndpointForPort_data();
    void networkEndpointForPort();
};

// COMn defaults to /dev/ttyS(n-1): COM1 gives /dev/ttyS0 and COM256 gives /dev/ttyS255, while COM0
// and COM257 fall outside and give no device. A set, non-empty KALVEX_COMn overrides the default.
// An empty one falls back to it. Names beginning with "/" or "./" pass through unchanged. Anything
// else gives no device.
void TestKalvexPortName::devicePathForPort_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("variable"); // KALVEX_COMn set to this; null = unset
    QTest::addColumn<QString>("device"); // null = no device

    // A default-constructed QByteArray is null, which the test reads as "leave the variable
    // unset". QByteArray("") is empty but not null, so the "empty variable" row really sets it.
    const QByteArray unset;
    QTest::newRow("COM1 default") << QByteArray("COM1") << unset << "/dev/ttyS0";
    QTest::newRow("COM12 default") << QByteArray("COM12") << unset << "/dev/ttyS11";
    QTest::newRow("COM256 default") << QByteArray("COM256") << unset << "/dev/ttyS255";
    QTest::newRow("lower case") << QByteArray("com3") << unset << "/dev/ttyS2";
    QTest::newRow("variable wins")
        << QByteArray("COM1") << QByteArray("/tmp/pty-a") << "/tmp/pty-a";
    QTest::newRow("empty variable") << QByteArray("COM1") << QByteArray("") << "/dev/ttyS0";
    QTest::newRow("absolute path") << QByteArray("/dev/ttyUSB0") << unset << "/dev/ttyUSB0";
    QTest::newRow("relative path") << QByteArray("./pty") << unset << "./pty";
    QTest::newRow("empty name") << QByteArray("") << unset << QString();
    QTest::newRow("COM0") << QByteArray("COM0") << unset << QString();
    QTest::newRow("COM257") << QByteArray("COM257") << unset << QString();
    QTest::newRow("leading zero") << QByteArray("COM01") << unset << QString();
    QTest::newRow("no number") << QByteArray("COM") << unset << QString();
    QTest::newRow("trailing text") << QByteArray("COM1 ") << unset << QString();
    QTest::newRow("sign") << QByteArray("COM+1") << unset << QString();
    QTest::newRow("other name") << QByteArray("ttyS0") << unset << QString();
    // The digits overflow any integer type, so this row checks that the number is refused rather
    // than wrapped into the range 1..256.
    QTest::newRow("huge number") << QByteArray("COM99999999999999999999") << unset << QString();
}

void TestKalvexPortName::devicePathForPort()
{
    QFETCH(QByteArray, port);
    QFETCH(QByteArray, variable);
    QFETCH(QString, device);
    // The variable name is built from the upper-cased port, e.g. "com3" gives "KALVEX_COM3". A
    // lower-case name therefore consults the same variable as its upper-case form.
    const QByteArray name = "KALVEX_" + port.toUpper();
    // Each row sets or clears the variable itself, so a value left by an earlier row or test
    // cannot decide this one.
    if (variable.isNull())
        qunsetenv(name.constData());
    else
        qputenv(name.constData(), variable);

    const auto path = kalvex::devicePathForPort(port.constData());
    // A null expected device means the optional must be empty; the failure message prints the path
    // that came back instead.
    if (device.isNull())
        QVERIFY2(!path, path ? path->c_str() : "");
    else
        QCOMPARE(QString::fromStdString(path.value_or("(none)")), device);
    // Cleared again so that later rows and tests start from the real environment.
    qunsetenv(name.constData());
}

void TestKalvexPortName::nullNameNamesNoDevice()
{
    // A null name must give an empty result, not a dereference.
    QVERIFY(!kalvex::devicePathForPort(nullptr));
}

// Prefixes "tcp:" and "rtu-tcp:" are accepted in any case. The port must be decimal 1..65535, with
// no leading zero or sign. An IPv6 host must be bracketed and comes back without brackets. The
// host may not hold a blank or "/".
void TestKalvexPortName::networkEndpointForPort_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("network"); // meant for the network, well-formed or not
    QTest::addColumn<QString>("endpoint"); // "tcp host port" / "rtu host port"; null = none

    QTest::newRow("modbus tcp") << QByteArray("tcp:10.0.0.5:502") << true << "tcp 10.0.0.5 502";
    QTest::newRow("rtu over tcp") << QByteArray("rtu-tcp:gw-3.plant:4001") << true
                                  << "rtu gw-3.plant 4001";
    QTest::newRow("prefix in any case") << QByteArray("TCP:gw:502") << true << "tcp gw 502";
    QTest::newRow("ipv6 in brackets") << QByteArray("tcp:[::1]:1502") << true << "tcp ::1 1502";
    QTest::newRow("lowest and highest port") << QByteArray("rtu-tcp:h:1") << true << "rtu h 1";
    QTest::newRow("port 65535") << QByteArray("tcp:h:65535") << true << "tcp h 65535";
    QTest::newRow("port 0") << QByteArray("tcp:h:0") << true << QString();
    QTest::newRow("port 65536") << QByteArray("tcp:h:65536") << true << QString();
    QTest::newRow("leading zero") << QByteArray("tcp:h:0502") << true << QString();
    QTest::newRow("no port") << QByteArray("tcp:h") << true << QString();
    QTest::newRow("empty port") << QByteArray("tcp:h:") << true << QString();
    QTest::newRow("no host") << QByteArray("tcp::502") << true << QString();
    QTest::newRow("ipv6 without brackets") << QByteArray("tcp:::1:502") << true << QString();
    QTest::newRow("brackets without ipv6") << QByteArray("tcp:[h]:502") << true << QString();
    QTest::newRow("blank in host") << QByteArray("tcp:my gw:502") << true << QString();
    QTest::newRow("slash in host") << QByteArray("tcp:h/x:502") << true << QString();
    QTest::newRow("sign in port") << QByteArray("tcp:h:+502") << true << QString();
    QTest::newRow("prefix alone") << QByteArray("tcp:") << true << QString();
    // Names without a network prefix, "udp:" included, are neither network names nor endpoints.
    QTest::newRow("serial name") << QByteArray("COM1") << false << QString();
    QTest::newRow("device path") << QByteArray("/dev/ttyUSB0") << false << QString();
    QTest::newRow("udp is not ours") << QByteArray("udp:h:502") << false << QString();
}

void TestKalvexPortName::networkEndpointForPort()
{
    QFETCH(QByteArray, port);
    QFETCH(bool, network);
    QFETCH(QString, endpoint);
    // isNetworkPortName decides on the prefix alone: malformed "tcp:" names still count as network
    // names while yielding no endpoint.
    QCOMPARE(kalvex::isNetworkPortName(port.constData()), network);
    // A network name never names a device, even with a "/" in it.
    QVERIFY(!network || !kalvex::devicePathForPort(port.constData()));
    const auto found = kalvex::networkEndpointForPort(port.constData());
    if (endpoint.isNull()) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    // Any framing other than ModbusTcp is written "rtu", matching the expected column's first
    // word.
    const QString framing
        = found->framing == kalvex::NetworkEndpoint::Framing::ModbusTcp ? "tcp" : "rtu";
    QCOMPARE(framing + u' ' + QString::fromStdString(found->host) + u' '
                 + QString::fromStdString(found->port),
             endpoint);
}

QTEST_GUILESS_MAIN(TestKalvexPortName)
#include "tst_kalvex_portname.moc"
