// The port names libkalvex accepts and the devices they name, the default devices included
// (the end-to-end test can only reach names that point at a sim).
#include "kalvex/portname.h"

#include <QTest>

class TestKalvexPortName : public QObject
{
    Q_OBJECT

private slots:
    void devicePathForPort_data();
    void devicePathForPort();
    void nullNameNamesNoDevice();
};

void TestKalvexPortName::devicePathForPort_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("variable"); // KALVEX_COMn set to this; null = unset
    QTest::addColumn<QString>("device"); // null = no device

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
    QTest::newRow("huge number") << QByteArray("COM99999999999999999999") << unset << QString();
}

void TestKalvexPortName::devicePathForPort()
{
    QFETCH(QByteArray, port);
    QFETCH(QByteArray, variable);
    QFETCH(QString, device);
    const QByteArray name = "KALVEX_" + port.toUpper();
    if (variable.isNull())
        qunsetenv(name.constData());
    else
        qputenv(name.constData(), variable);

    const auto path = kalvex::devicePathForPort(port.constData());
    if (device.isNull())
        QVERIFY2(!path, path ? path->c_str() : "");
    else
        QCOMPARE(QString::fromStdString(path.value_or("(none)")), device);
    qunsetenv(name.constData());
}

void TestKalvexPortName::nullNameNamesNoDevice()
{
    QVERIFY(!kalvex::devicePathForPort(nullptr));
}

QTEST_GUILESS_MAIN(TestKalvexPortName)
#include "tst_kalvex_portname.moc"
