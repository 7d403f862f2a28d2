// SPDX-License-Identifier: GPL-3.0-or-later
// The gateway names the port dialog takes and the port line shows.
#include "link/networkport.h"

#include <QTest>

// Each row checks IsNetworkPortName on the typed text. It then checks that ParseNetworkPortName
// followed by NetworkPortName yields the stored form, or that the parse is refused.
class TestNetworkPort : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestNetworkPort::parse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("network");
    // Refusal is marked by a null QString and tested with isNull, so an empty but non-null text
    // would mean a stored empty name.
    QTest::addColumn<QString>("stored"); // the name kept in the settings; null = refused

    QTest::newRow("modbus tcp") << "tcp:192.168.0.10:502" << true << "tcp:192.168.0.10:502";
    QTest::newRow("rtu over tcp") << "rtu-tcp:gw.plant:4001" << true << "rtu-tcp:gw.plant:4001";
    // The prefix is matched in any case and rebuilt in lower case, while the host and port keep
    // their text.
    QTest::newRow("prefix written in lower case") << "RTU-TCP:gw:4001" << true << "rtu-tcp:gw:4001";
    QTest::newRow("ipv6 keeps its brackets") << "tcp:[fe80::1]:502" << true << "tcp:[fe80::1]:502";
    QTest::newRow("highest port") << "tcp:h:65535" << true << "tcp:h:65535";
    // These rows are still network names because of their prefix. Only the parse refuses them, for
    // a port outside 1..65535 or a missing host or port.
    QTest::newRow("port 0") << "tcp:h:0" << true << QString();
    QTest::newRow("port too big") << "tcp:h:65536" << true << QString();
    QTest::newRow("no port") << "tcp:h" << true << QString();
    QTest::newRow("no host") << "tcp::502" << true << QString();
    // Without brackets the colons of an IPv6 address cannot be told from the port separator, so
    // the text is refused.
    QTest::newRow("ipv6 without brackets") << "tcp:fe80::1:502" << true << QString();
    QTest::newRow("blank in host") << "tcp:my gw:502" << true << QString();
    QTest::newRow("cyrillic host") << "tcp:шлюз:502" << true << QString();
    QTest::newRow("markup") << "tcp:<b>gw</b>:502" << true << QString();
    QTest::newRow("prefix alone") << "tcp:" << true << QString();
    // Names without a network prefix are neither network names nor parsed.
    QTest::newRow("serial port") << "COM1" << false << QString();
    QTest::newRow("device path") << "/dev/ttyUSB0" << false << QString();
}

void TestNetworkPort::parse()
{
    QFETCH(QString, typed);
    QFETCH(bool, network);
    QFETCH(QString, stored);
    QCOMPARE(IsNetworkPortName(typed), network);
    const auto parsed = ParseNetworkPortName(typed);
    // A parse must succeed exactly when the row has a stored name.
    QCOMPARE(parsed.has_value(), !stored.isNull());
    if (parsed)
        QCOMPARE(NetworkPortName(*parsed), stored);
}

QTEST_APPLESS_MAIN(TestNetworkPort)
#include "tst_networkport.moc"
