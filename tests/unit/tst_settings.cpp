#include "app/settings.h"
#include "link/modbusparams.h"
#include "platform/profile.h"

#include "tempexecutable.h"

#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void missingFileGivesDefaultsAndCreatesNothing();
    void loadsKeys_data();
    void loadsKeys();
    void writeKeepsForeignKeysAndComments();
    void failedWriteLeavesOldFileWhole();
    void savesTheFourKeysInOrder();
    void cyrillicValuesTravelAsCodePage1251();
};

void TestSettings::init()
{
    ModbusParams = TModbusParams {};
    ModbusParams.PortName = QStringLiteral("stale");
    ModbusParams.TryCount = 0;
}

void TestSettings::missingFileGivesDefaultsAndCreatesNothing()
{
    TempExecutable exe;
    QCOMPARE(SettingsFileName(), exe.settingsFile());
    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM1"));
    QCOMPARE(ModbusParams.Baud, 19200);
    QCOMPARE(ModbusParams.Parity, quint8(2));
    QCOMPARE(ModbusParams.Station, quint8(1));
    QCOMPARE(ModbusParams.Alpha, QStringLiteral("A"));
    QCOMPARE(ModbusParams.TryCount, quint16(3));
    QCOMPARE(ModbusParams.Timeout, quint16(500));
    QCOMPARE(ModbusParams.RestartDelay, quint16(3000));
    QVERIFY(!QFile::exists(exe.settingsFile()));
}

void TestSettings::loadsKeys_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("station");

    QTest::newRow("hex address") << QByteArray("[Station]\nAddress=0x0A\n") << "COM1" << 19200 << 2
                                 << 10;
    QTest::newRow("dollar hex baud")
        << QByteArray("[Port]\nBaud=$4B00\n") << "COM1" << 19200 << 2 << 1;
    QTest::newRow("parity low byte")
        << QByteArray("[Port]\nParity=300\n") << "COM1" << 19200 << 44 << 1;
    QTest::newRow("address low byte")
        << QByteArray("[Station]\nAddress=257\n") << "COM1" << 19200 << 2 << 1;
    QTest::newRow("baud not a number")
        << QByteArray("[Port]\nBaud=abc\n") << "COM1" << 19200 << 2 << 1;
    QTest::newRow("mixed case names") << QByteArray("[pORT]\nnAmE=COM7\nBAUD=9600\n[station]\n"
                                                    "address=5\n")
                                      << "COM7" << 9600 << 2 << 5;
    QTest::newRow("lower-case port kept")
        << QByteArray("[Port]\nName=com1\n") << "com1" << 19200 << 2 << 1;
    QTest::newRow("empty port name")
        << QByteArray("[Port]\nName=\nParity=0\n") << "" << 19200 << 0 << 1;
}

void TestSettings::loadsKeys()
{
    QFETCH(QByteArray, content);
    TempExecutable exe;
    exe.writeSettings(content);
    LoadModbusParams();
    QTEST(ModbusParams.PortName, "port");
    QTEST(int(ModbusParams.Baud), "baud");
    QTEST(int(ModbusParams.Parity), "parity");
    QTEST(int(ModbusParams.Station), "station");
}

void TestSettings::writeKeepsForeignKeysAndComments()
{
    TempExecutable exe;
    exe.writeSettings("; settings of the service tool\n"
                      "[Port]\n"
                      "; the port in use\n"
                      "Name=COM2\n"
                      "Extra=keep me\n"
                      "[Alpha]\n"
                      "Alpha=Б\n");
    platform::WriteProfileString(exe.settingsFile(), QStringLiteral("PORT"), QStringLiteral("name"),
                                 QStringLiteral("COM3"));
    const QByteArray after = exe.readSettings();
    QVERIFY2(after.contains("; settings of the service tool"), after.constData());
    QVERIFY2(after.contains("; the port in use"), after.constData());
    QVERIFY2(after.contains("Extra=keep me"), after.constData());
    QCOMPARE(platform::ReadProfileString(exe.settingsFile(), QStringLiteral("Port"),
                                         QStringLiteral("Name"), QString()),
             QStringLiteral("COM3"));
    QCOMPARE(after.count("COM"), 1);
    QVERIFY2(after.contains("Alpha=Б"), after.constData());
}

void TestSettings::failedWriteLeavesOldFileWhole()
{
    TempExecutable exe;
    const QByteArray before = "[Port]\nName=COM2\nBaud=9600\n";
    exe.writeSettings(before);

    // A file size limit makes the write of the new content fail half-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(before.size() + 8);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    QString message;
    try {
        platform::WriteProfileString(exe.settingsFile(), QStringLiteral("Port"),
                                     QStringLiteral("Name"), QString(200, u'X'));
    } catch (const platform::ProfileWriteError &error) {
        message = QString::fromUtf8(error.what());
    }
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY2(message.contains(exe.settingsFile()), qPrintable(message));
    QCOMPARE(exe.readSettings(), before);
    QCOMPARE(QDir(exe.folder()).entryList(QDir::Files), QStringList { "VK280_View.ini" });
}

void TestSettings::savesTheFourKeysInOrder()
{
    TempExecutable exe;
    exe.writeSettings("[Alpha]\nAlpha=B\n");
    ModbusParams.PortName = QStringLiteral("COM4");
    ModbusParams.Baud = 57600;
    ModbusParams.Parity = 1;
    ModbusParams.Station = 247;
    SaveModbusParams();
    const QByteArray after = exe.readSettings();
    QVERIFY2(after.contains("Alpha=B"), after.constData());
    const qsizetype name = after.indexOf("Name=COM4");
    const qsizetype baud = after.indexOf("Baud=57600");
    const qsizetype parity = after.indexOf("Parity=1");
    const qsizetype address = after.indexOf("Address=247");
    QVERIFY2(name > 0 && name < baud && baud < parity && parity < address, after.constData());

    ModbusParams = TModbusParams {};
    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM4"));
    QCOMPARE(ModbusParams.Baud, 57600);
    QCOMPARE(ModbusParams.Parity, quint8(1));
    QCOMPARE(ModbusParams.Station, quint8(247));
    QCOMPARE(ModbusParams.Alpha, QStringLiteral("B"));
}

void TestSettings::cyrillicValuesTravelAsCodePage1251()
{
    TempExecutable exe;
    exe.writeSettings("[Alpha]\nAlpha=\xC1\n"); // "Б" in code page 1251
    LoadModbusParams();
    QCOMPARE(ModbusParams.Alpha, QStringLiteral("Б"));
}

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
