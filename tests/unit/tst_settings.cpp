// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"
#include "link/modbusparams.h"
#include "platform/profile.h"

#include "tempexecutable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {
QString readOne(const QString &file, const char *section, const char *key)
{
    return platform::ReadProfileStrings(
               file,
               { { QString::fromUtf8(section), QString::fromUtf8(key), QStringLiteral("<none>") } })
        .value(0);
}

// The values every write test saves, as OK of the port dialog would.
void setNewParams()
{
    ModbusParams.PortName = QStringLiteral("COM3");
    ModbusParams.Baud = 9600;
    ModbusParams.Parity = 0;
    ModbusParams.Station = 7;
    // A user who never touched the link timing.
    ModbusParams.Timeout = DefaultTimeout;
    ModbusParams.TryCount = DefaultTryCount;
}
} // namespace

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
    void saveChangesOnlyItsOwnBytes_data();
    void saveChangesOnlyItsOwnBytes();
    void hugeValueReadsAsMissingAndSurvivesSave();
    void saveKeepsLinkAndPermissions();
    void saveThroughLinkOnlyToASettingsFile_data();
    void saveThroughLinkOnlyToASettingsFile();
    void writtenValuesReadBack_data();
    void writtenValuesReadBack();
    void refusesEntriesThatWouldNotReadBack_data();
    void refusesEntriesThatWouldNotReadBack();
    void loadsLinkTiming_data();
    void loadsLinkTiming();
    void linkTimingRoundTrip();
};

void TestSettings::init()
{
    // Each test starts from reset parameters with a port name and try count that differ from the
    // defaults, so a load that skips a field is caught.
    ModbusParams = TModbusParams {};
    ModbusParams.PortName = QStringLiteral("stale");
    ModbusParams.TryCount = 0;
}

void TestSettings::missingFileGivesDefaultsAndCreatesNothing()
{
    TempExecutable exe;
    QCOMPARE(SettingsFileName(), exe.settingsFile());
    // With no settings file, loading gives these defaults and must not create the file.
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

// Each row is a whole file, followed by the port, baud, parity and station expected after loading.
// Fields the file does not set keep COM1, 19200, 2 and 1.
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
    // Only the low byte of the parity is kept: 300 is 0x12C, so it loads as 0x2C, which is 44.
    QTest::newRow("parity low byte")
        << QByteArray("[Port]\nParity=300\n") << "COM1" << 19200 << 44 << 1;
    // The low byte of 257 is 1.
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

    // When a key is repeated within a section, the first occurrence wins.
    QTest::newRow("first of duplicate keys")
        << QByteArray("[Port]\nName=COM2\nName=COM5\nBaud=4800\nBaud=9600\n") << "COM2" << 4800 << 2
        << 1;
    // Section names match without regard to case, so [port] continues [Port]. Baud keeps its
    // earlier 9600, while Name, found only in the later copy, still loads.
    QTest::newRow("first of duplicates in two sections of one name")
        << QByteArray("[Port]\nBaud=9600\n[Station]\nAddress=3\n[port]\nBaud=4800\nName=COM4\n")
        << "COM4" << 9600 << 2 << 3;
    QTest::newRow("double quotes removed")
        << QByteArray("[Port]\nName=\"COM3\"\nBaud=\"9600\"\n") << "COM3" << 9600 << 2 << 1;
    QTest::newRow("single quotes removed")
        << QByteArray("[Port]\nName='COM3'\n") << "COM3" << 19200 << 2 << 1;
    // Only one outer pair of matching quotes is removed.
    QTest::newRow("one pair of quotes only")
        << QByteArray("[Port]\nName=\"'COM3'\"\n") << "'COM3'" << 19200 << 2 << 1;
    QTest::newRow("unmatched quote kept")
        << QByteArray("[Port]\nName=\"COM3\n") << "\"COM3" << 19200 << 2 << 1;
    QTest::newRow("blanks inside quotes kept")
        << QByteArray("[Port]\nName=\" COM3 \"\n") << " COM3 " << 19200 << 2 << 1;
    QTest::newRow("blanks around names, = and value")
        << QByteArray("[ Port ]\n  Name\t=  COM6 \t\n Baud = 9600\n") << "COM6" << 9600 << 2 << 1;
    QTest::newRow("CRLF line ends")
        << QByteArray("[Port]\r\nName=COM2\r\nBaud=9600\r\n") << "COM2" << 9600 << 2 << 1;
    QTest::newRow("key before any section")
        << QByteArray("Name=COM2\n[Port]\nBaud=9600\n") << "COM1" << 9600 << 2 << 1;
    QTest::newRow("comment line is no key")
        << QByteArray("[Port]\n;Name=COM2\n") << "COM1" << 19200 << 2 << 1;
    QTest::newRow("UTF-8 byte order mark")
        << QByteArray("\xEF\xBB\xBF[Port]\nName=COM2\n") << "COM2" << 19200 << 2 << 1;
    // A line is read if it is at most 4096 bytes without its line end. "Name=" plus 4091
    // characters is exactly 4096 and loads, while 4092 characters make 4097 and the key reads as
    // missing.
    QTest::newRow("value over 4 KiB reads as missing")
        << QByteArray("[Port]\nName=" + QByteArray(5000, 'X') + "\nBaud=9600\n") << "COM1" << 9600
        << 2 << 1;
    QTest::newRow("line of 4096 bytes is read")
        << QByteArray("[Port]\r\nName=" + QByteArray(4091, 'X') + "\r\n") << QString(4091, u'X')
        << 19200 << 2 << 1;
    QTest::newRow("line of 4097 bytes is not")
        << QByteArray("[Port]\nName=" + QByteArray(4092, 'X') + "\n") << "COM1" << 19200 << 2 << 1;
    // An overlong line that looks like a section header is skipped rather than opening a section,
    // so the Baud after it still belongs to [Port].
    QTest::newRow("overlong line does not end a section")
        << QByteArray("[Port]\n[" + QByteArray(5000, 'X') + "]\nBaud=9600\n") << "COM1" << 9600 << 2
        << 1;

    // A stored address whose low byte is no module's address loads as the default.
    QTest::newRow("address 0") << QByteArray("[Station]\nAddress=0\n") << "COM1" << 19200 << 2 << 1;
    // 256 and 0x1F8 (504) have low bytes 0 and 248, so both fall back to 1. 0x1F7 (503) has low
    // byte 247, which is accepted.
    QTest::newRow("address 256 (broadcast)")
        << QByteArray("[Station]\nAddress=256\n") << "COM1" << 19200 << 2 << 1;
    QTest::newRow("address 248") << QByteArray("[Station]\nAddress=248\n") << "COM1" << 19200 << 2
                                 << 1;
    QTest::newRow("address 255") << QByteArray("[Station]\nAddress=$FF\n") << "COM1" << 19200 << 2
                                 << 1;
    QTest::newRow("address 0x1F8")
        << QByteArray("[Station]\nAddress=0x1F8\n") << "COM1" << 19200 << 2 << 1;
    QTest::newRow("address 247") << QByteArray("[Station]\nAddress=247\n") << "COM1" << 19200 << 2
                                 << 247;
    QTest::newRow("address 0x1F7")
        << QByteArray("[Station]\nAddress=0x1F7\n") << "COM1" << 19200 << 2 << 247;
}

void TestSettings::loadsKeys()
{
    QFETCH(QByteArray, content);
    TempExecutable exe;
    exe.writeSettings(content);
    LoadModbusParams();
    // QTEST compares against the current row's column of that name.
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
    // The section and key are named in a different case from the file's. The existing Name line is
    // still the one replaced, while comments, the foreign Extra key and the [Alpha] section
    // survive.
    platform::WriteProfileStrings(
        exe.settingsFile(),
        { { QStringLiteral("PORT"), QStringLiteral("name"), QStringLiteral("COM3") } });
    const QByteArray after = exe.readSettings();
    QVERIFY2(after.contains("; settings of the service tool"), after.constData());
    QVERIFY2(after.contains("; the port in use"), after.constData());
    QVERIFY2(after.contains("Extra=keep me"), after.constData());
    QCOMPARE(readOne(exe.settingsFile(), "Port", "Name"), QStringLiteral("COM3"));
    // COM occurs once, so COM2 was replaced and not kept next to COM3.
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
    // The limit is the old size plus 8 bytes, which is too small for the 200-character name.
    tight.rlim_cur = rlim_t(before.size() + 8);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    QString message;
    try {
        platform::WriteProfileStrings(
            exe.settingsFile(),
            { { QStringLiteral("Port"), QStringLiteral("Name"), QString(200, u'X') } });
    } catch (const platform::ProfileWriteError &error) {
        message = QString::fromUtf8(error.what());
    }
    // The old limit is restored before any check, so later tests write normally.
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY2(message.contains(exe.settingsFile()), qPrintable(message));
    QCOMPARE(exe.readSettings(), before);
    // The old content is intact, and the settings file is the only file in the folder, so nothing
    // partly written remains beside it.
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
    // Expected to write Name, Baud and Parity to [Port] and Address to [Station], leaving [Alpha]
    // as it was.
    SaveModbusParams();
    const QByteArray after = exe.readSettings();
    QVERIFY2(after.contains("Alpha=B"), after.constData());
    const qsizetype name = after.indexOf("Name=COM4");
    const qsizetype baud = after.indexOf("Baud=57600");
    const qsizetype parity = after.indexOf("Parity=1");
    const qsizetype address = after.indexOf("Address=247");
    // indexOf gives -1 for text that is not found, so these comparisons also prove all four keys
    // are present and in order.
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

// "exists" false means no file is written before saving. "after" is the exact byte content
// expected once setNewParams has been saved.
void TestSettings::saveChangesOnlyItsOwnBytes_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("comment at the end")
        << true
        << QByteArray("[Port]\nName=COM1\nBaud=19200\nParity=2\n[Station]\nAddress=1\n; end\n")
        << QByteArray("[Port]\nName=COM3\nBaud=9600\nParity=0\n[Station]\nAddress=7\n; end\n");
    // A line without = is kept. Missing keys are added after the section's last line that is not a
    // comment.
    QTest::newRow("line without =")
        << true << QByteArray("[Port]\nName=COM1\nnot a key\n[Station]\nAddress=1\n")
        << QByteArray("[Port]\nName=COM3\nnot a key\nBaud=9600\nParity=0\n[Station]\nAddress=7\n");
    // The first Name and first Baud change and Parity=1 changes in place. The second Baud stays,
    // and the absent [Station] is appended.
    QTest::newRow("duplicate keys: the first changes")
        << true << QByteArray("[Port]\nName=COM2\nName=COM5\nBaud=1\nParity=1\nBaud=2\n")
        << QByteArray("[Port]\nName=COM3\nName=COM5\nBaud=9600\nParity=0\nBaud=2\n"
                      "[Station]\nAddress=7\n");
    // Spacing and the case of names are kept, so only the value bytes change, and the empty Parity
    // gets 0.
    QTest::newRow("spacing and case of the names")
        << true
        << QByteArray("[port]\nname = COM1\n  BAUD =\t19200  \nParity=\n[ Station ]\nAddress= 1\n")
        << QByteArray("[port]\nname = COM3\n  BAUD =\t9600  \nParity=0\n[ Station ]\nAddress= 7\n");
    // Quoted values are written back without their quotes.
    QTest::newRow("quoted value")
        << true
        << QByteArray("[Port]\nName=\"COM1\"\nBaud='19200'\nParity=2\n[Station]\nAddress=1\n")
        << QByteArray("[Port]\nName=COM3\nBaud=9600\nParity=0\n[Station]\nAddress=7\n");
    QTest::newRow("CRLF")
        << true << QByteArray("; tool\r\n[Port]\r\nName=COM1\r\n\r\n[Station]\r\nAddress=1\r\n")
        << QByteArray("; tool\r\n[Port]\r\nName=COM3\r\nBaud=9600\r\nParity=0\r\n\r\n[Station]\r\n"
                      "Address=7\r\n");
    // The file has three CRLF line ends and two LF, so the added lines use CRLF while existing
    // lines keep their own ends.
    QTest::newRow("mixed line ends: new lines take the most used")
        << true << QByteArray("[Port]\nName=COM1\r\nExtra=1\r\n[Station]\r\nAddress=1\n")
        << QByteArray("[Port]\nName=COM3\r\nExtra=1\r\nBaud=9600\r\nParity=0\r\n[Station]\r\n"
                      "Address=7\n");
    // With no final newline, a line end is put before the added keys and the file still ends
    // without one.
    QTest::newRow("no final newline, key added at the end")
        << true << QByteArray("[Station]\r\nAddress=1\r\n[Port]\r\nName=COM1")
        << QByteArray("[Station]\r\nAddress=7\r\n[Port]\r\nName=COM3\r\nBaud=9600\r\nParity=0");
    QTest::newRow("no final newline, section added at the end")
        << true << QByteArray("[Port]\nName=COM1\nBaud=1\nParity=1")
        << QByteArray("[Port]\nName=COM3\nBaud=9600\nParity=0\n[Station]\nAddress=7");
    // Added keys go straight after the section's last key, ahead of the comments and blank lines
    // that lead into the next section.
    QTest::newRow("new keys before the blank lines and comments of the next section")
        << true
        << QByteArray(
               "[Port]\nName=COM1\n; after the name\n\n; the module\n[Station]\n; its address\n")
        << QByteArray("[Port]\nName=COM3\nBaud=9600\nParity=0\n; after the name\n\n; the module\n"
                      "[Station]\nAddress=7\n; its address\n");
    // With two [Port] sections in different case, each key changes where it first appears: Name in
    // the first section and Baud in the second. The absent Parity is added to the first.
    QTest::newRow("second section of the same name")
        << true
        << QByteArray(
               "[Port]\nName=COM1\n[Alpha]\nAlpha=B\n[PORT]\nBaud=19200\n[Station]\nAddress=1\n")
        << QByteArray("[Port]\nName=COM3\nParity=0\n[Alpha]\nAlpha=B\n[PORT]\nBaud=9600\n"
                      "[Station]\nAddress=7\n");
    QTest::newRow("UTF-8 byte order mark")
        << true
        << QByteArray("\xEF\xBB\xBF[Port]\nName=COM1\nBaud=1\nParity=1\n[Station]\nAddress=1\n")
        << QByteArray("\xEF\xBB\xBF[Port]\nName=COM3\nBaud=9600\nParity=0\n[Station]\nAddress=7\n");
    // A key before any section belongs to none, so it stays and a full [Port] is added.
    QTest::newRow("key before any section stays")
        << true << QByteArray("Name=COM9\n")
        << QByteArray("Name=COM9\n[Port]\nName=COM3\nBaud=9600\nParity=0\n[Station]\nAddress=7\n");
    QTest::newRow("missing section")
        << true << QByteArray("[Alpha]\nAlpha=B\n[Port]\nName=COM1\nBaud=19200\nParity=2\n; last\n")
        << QByteArray("[Alpha]\nAlpha=B\n[Port]\nName=COM3\nBaud=9600\nParity=0\n; last\n"
                      "[Station]\nAddress=7\n");
    // An empty file and a missing file both end up with the full content and LF line ends.
    QTest::newRow("empty file") << true << QByteArray()
                                << QByteArray("[Port]\nName=COM3\nBaud=9600\nParity=0\n[Station]\n"
                                              "Address=7\n");
    QTest::newRow("missing file") << false << QByteArray()
                                  << QByteArray(
                                         "[Port]\nName=COM3\nBaud=9600\nParity=0\n[Station]\n"
                                         "Address=7\n");
}

void TestSettings::saveChangesOnlyItsOwnBytes()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    TempExecutable exe;
    if (exists)
        exe.writeSettings(before);
    setNewParams();
    SaveModbusParams();
    QTEST(exe.readSettings(), "after");
    // The settings file is the only file in the folder after saving.
    QCOMPARE(QDir(exe.folder()).entryList(QDir::Files), QStringList { "VK280_View.ini" });

    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM3"));
    QCOMPARE(ModbusParams.Baud, 9600);
    QCOMPARE(ModbusParams.Parity, quint8(0));
    QCOMPARE(ModbusParams.Station, quint8(7));
}

void TestSettings::hugeValueReadsAsMissingAndSurvivesSave()
{
    TempExecutable exe;
    // The 10 MiB Name value reads as missing, so COM1 loads while the Baud after it still loads.
    const QByteArray huge = "Name=" + QByteArray(10 * 1024 * 1024, 'V') + "\r\n";
    exe.writeSettings("[Port]\r\n" + huge + "Baud=4800\r\n");
    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM1"));
    QCOMPARE(ModbusParams.Baud, 4800);

    setNewParams();
    SaveModbusParams();
    // Saving leaves the huge line untouched and adds a new Name after Baud. Loading skips the huge
    // line, so COM3 is read.
    QCOMPARE(exe.readSettings(),
             "[Port]\r\n" + huge
                 + "Baud=9600\r\nName=COM3\r\nParity=0\r\n[Station]\r\nAddress=7\r\n");
    ModbusParams = TModbusParams {};
    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM3"));
}

void TestSettings::saveKeepsLinkAndPermissions()
{
    TempExecutable exe;
    const QString real = QDir(exe.folder()).filePath(QStringLiteral("real.ini"));
    QFile target(real);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("[Port]\nName=COM1\n");
    target.close();
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(target.setPermissions(permissions));
    // The settings file becomes a symlink to real.ini, which has narrowed permissions.
    QVERIFY(QFile::link(real, exe.settingsFile()));

    setNewParams();
    // Saving writes into the link's target and keeps both the link and the target's permissions.
    SaveModbusParams();
    QVERIFY(QFileInfo(exe.settingsFile()).isSymLink());
    QCOMPARE(exe.readSettings(),
             QByteArray("[Port]\nName=COM3\nBaud=9600\nParity=0\n[Station]\nAddress=7\n"));
    // Owner, group and others; the "user" flags depend on who runs the test.
    QCOMPARE(QFile::permissions(real) & 0x7077, permissions);
    QStringList entries = QDir(exe.folder()).entryList(QDir::Files | QDir::System);
    entries.sort();
    QCOMPARE(entries, QStringList({ "VK280_View.ini", "real.ini" }));
}

void TestSettings::saveThroughLinkOnlyToASettingsFile_data()
{
    // What the link leads to: "file" with `content`, "folder", or "nothing" (a dangling link).
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("content");
    // Empty when the save goes through; else what the refusal says.
    QTest::addColumn<QString>("refusal");

    QTest::newRow("settings file")
        << "file" << QByteArray("; mine\n[port]\nName=COM1\n") << QString();
    QTest::newRow("empty file") << "file" << QByteArray() << QString();
    QTest::newRow("shell script") << "file"
                                  << QByteArray("#!/bin/sh\nPORT=COM1\nexec minicom \"$PORT\"\n")
                                  << "который не похож на файл настроек";
    QTest::newRow("dangling link")
        << "nothing" << QByteArray() << "это ссылка на несуществующий файл";
    QTest::newRow("folder") << "folder" << QByteArray() << "а это не обычный файл";
}

void TestSettings::saveThroughLinkOnlyToASettingsFile()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, content);
    QFETCH(QString, refusal);

    TempExecutable exe;
    // Depending on the row, the link target is a file with the given content, a folder, or nothing
    // at all.
    const QString real = QDir(exe.folder()).filePath(QStringLiteral("target"));
    if (target == u"file") {
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else if (target == u"folder") {
        QVERIFY(QDir().mkdir(real));
    }
    QVERIFY(QFile::link(real, exe.settingsFile()));

    setNewParams();
    QString message;
    try {
        SaveModbusParams();
    } catch (const platform::ProfileWriteError &error) {
        message = QString::fromUtf8(error.what());
    }
    // In every case the settings file remains a link.
    QVERIFY(QFileInfo(exe.settingsFile()).isSymLink());
    if (refusal.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(readOne(real, "Port", "Name"), QStringLiteral("COM3"));
        return;
    }
    // The refusal names the settings file first, and then gives the reason and the path the link
    // leads to.
    QVERIFY2(message.startsWith(QStringLiteral("Не удалось записать файл ") + exe.settingsFile()),
             qPrintable(message));
    QVERIFY2(message.contains(refusal), qPrintable(message));
    QVERIFY2(message.contains(real), qPrintable(message));
    // Nothing written anywhere: the target as it was, no file made where the link leads.
    if (target == u"file") {
        QFile file(real);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
    // A dangling link must not cause its target to be created.
    QCOMPARE(QFileInfo::exists(real), target != u"nothing");
    const QStringList entries
        = QDir(exe.folder())
              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(entries,
             target == u"nothing" ? QStringList { "VK280_View.ini" }
                                  : QStringList({ "VK280_View.ini", "target" }));
}

// Each value is one the reader would trim, unquote or split if it were written as it stands.
// Written into two sections, it must still read back exactly.
void TestSettings::writtenValuesReadBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks at the ends") << QStringLiteral("  COM1\t");
    QTest::newRow("surrounding quotes") << QStringLiteral("\"COM1\"");
    QTest::newRow("one quote") << QStringLiteral("'");
    QTest::newRow("equals sign and semicolon") << QStringLiteral("a=b ;c");
    QTest::newRow("cyrillic") << QStringLiteral("Б");
}

void TestSettings::writtenValuesReadBack()
{
    QFETCH(QString, value);
    TempExecutable exe;
    exe.writeSettings("[Port]\nName=COM1\n");
    platform::WriteProfileStrings(exe.settingsFile(),
                                  { { QStringLiteral("Port"), QStringLiteral("Name"), value },
                                    { QStringLiteral("Alpha"), QStringLiteral("Alpha"), value } });
    QCOMPARE(readOne(exe.settingsFile(), "Port", "Name"), value);
    QCOMPARE(readOne(exe.settingsFile(), "Alpha", "Alpha"), value);
}

// Each row pairs a valid entry with one the reader could not read back as written. The whole write
// is refused, and the file stays byte for byte as it was.
void TestSettings::refusesEntriesThatWouldNotReadBack_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("line feed in the value") << "Port"
                                            << "Name"
                                            << "COM1\n[Station]";
    QTest::newRow("carriage return in the value") << "Port"
                                                  << "Name"
                                                  << "COM1\r";
    // "Name=" plus 4092 characters is 4097 bytes, one more than the reader takes.
    QTest::newRow("value too long to be read") << "Port"
                                               << "Name" << QString(4092, u'X');
    QTest::newRow("= in the key") << "Port"
                                  << "Na=me"
                                  << "COM1";
    QTest::newRow("empty key") << "Port"
                               << ""
                               << "COM1";
    QTest::newRow("key starting a comment") << "Port"
                                            << ";Name"
                                            << "COM1";
    QTest::newRow("] in the section") << "Po]rt"
                                      << "Name"
                                      << "COM1";
    QTest::newRow("blank around the section") << " Port"
                                              << "Name"
                                              << "COM1";
}

void TestSettings::refusesEntriesThatWouldNotReadBack()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TempExecutable exe;
    const QByteArray before = "[Port]\nName=COM2\n";
    exe.writeSettings(before);
    // The valid Baud entry comes first, to show that a later refusal prevents even the earlier
    // entry from being written.
    QVERIFY_THROWS_EXCEPTION(
        platform::ProfileWriteError,
        platform::WriteProfileStrings(
            exe.settingsFile(),
            { { QStringLiteral("Port"), QStringLiteral("Baud"), QStringLiteral("9600") },
              { section, key, value } }));
    QCOMPARE(exe.readSettings(), before);
}

// Rows show Timeout 99 and 30001 refused and 100 accepted, and Tries 0 and 11 refused and 10
// accepted. Refused or non-numeric values load as 500 and 3.
void TestSettings::loadsLinkTiming_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("tries");

    QTest::newRow("absent") << QByteArray("[Port]\nName=COM2\n") << 500 << 3;
    QTest::newRow("slow link") << QByteArray("[Port]\nTimeout=2000\nTries=5\n") << 2000 << 5;
    // Hexadecimal is accepted here as well: 0x3E8 is 1000.
    QTest::newRow("hex") << QByteArray("[Port]\nTimeout=0x3E8\n") << 1000 << 3;
    QTest::newRow("lowest and highest")
        << QByteArray("[Port]\nTimeout=100\nTries=10\n") << 100 << 10;
    QTest::newRow("too short") << QByteArray("[Port]\nTimeout=99\n") << 500 << 3;
    QTest::newRow("too long") << QByteArray("[Port]\nTimeout=30001\n") << 500 << 3;
    QTest::newRow("no tries") << QByteArray("[Port]\nTries=0\n") << 500 << 3;
    QTest::newRow("too many tries") << QByteArray("[Port]\nTries=11\n") << 500 << 3;
    QTest::newRow("negative") << QByteArray("[Port]\nTimeout=-500\nTries=-1\n") << 500 << 3;
    QTest::newRow("16-bit wrap") << QByteArray("[Port]\nTimeout=66036\n") << 500 << 3;
    QTest::newRow("not a number") << QByteArray("[Port]\nTimeout=fast\nTries=many\n") << 500 << 3;
}

void TestSettings::loadsLinkTiming()
{
    QFETCH(QByteArray, content);
    TempExecutable exe;
    exe.writeSettings(content);
    LoadModbusParams();
    QTEST(int(ModbusParams.Timeout), "timeout");
    QTEST(int(ModbusParams.TryCount), "tries");
}

void TestSettings::linkTimingRoundTrip()
{
    TempExecutable exe;
    exe.writeSettings("[Port]\nName=COM2\n");
    LoadModbusParams();
    // Non-default timing is saved and must load back unchanged.
    ModbusParams.Timeout = 2500;
    ModbusParams.TryCount = 7;
    SaveModbusParams();
    ModbusParams = TModbusParams {};
    LoadModbusParams();
    QCOMPARE(ModbusParams.Timeout, quint16(2500));
    QCOMPARE(ModbusParams.TryCount, quint16(7));

    // Back to the defaults: the keys stay and say so, rather than keep the slow values.
    ModbusParams.Timeout = DefaultTimeout;
    ModbusParams.TryCount = DefaultTryCount;
    // Saving the defaults writes Timeout=500 and Tries=3 explicitly. The added Baud and Parity
    // follow Name, and [Station] comes last.
    SaveModbusParams();
    QCOMPARE(exe.readSettings(),
             QByteArray("[Port]\nName=COM2\nBaud=19200\nParity=2\nTimeout=500\nTries=3\n"
                        "[Station]\nAddress=1\n"));
}

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
