// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"
#include "link/modbusparams.h"
#include "platform/configlocation.h"
#include "records/recordsconfig.h"

#include "tempexecutable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
// Tests run as root here, where access() finds every folder writable; the hook answers from
// the owner's permission bits instead, as a normal user would find an installed folder.
bool writableForOwner(const QString &folder)
{
    return QFileInfo(folder).permissions().testFlag(QFileDevice::WriteOwner);
}

// The executable's folder made read-only, as /usr/lib is for a user, for one test.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(path)
    {
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        platform::SetWritableHook(writableForOwner);
    }
    ~ReadOnlyFolder()
    {
        platform::SetWritableHook({});
        QFile::setPermissions(
            m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    QString m_path;
};

// A configuration home of its own for each test; not made until the tool makes it.
class ConfigHome
{
public:
    ConfigHome()
        : m_old(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path()));
    }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", m_old); }
    ConfigHome(const ConfigHome &) = delete;
    ConfigHome &operator=(const ConfigHome &) = delete;

    QString path() const { return m_dir.filePath(QStringLiteral("config")); }
    QString settingsFile() const { return path() + QStringLiteral("/VK280_View/VK280_View.ini"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};
} // namespace

class TestSettingsLocation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fileFollowsFolderAndExistingFile_data();
    void fileFollowsFolderAndExistingFile();
    void readOnlyFolderSavesToConfigHome();
    void lockedFileBesideIsReadUnderTheUsersOwn_data();
    void lockedFileBesideIsReadUnderTheUsersOwn();
    void historyServerComesFromTheFileBeside();
};

void TestSettingsLocation::init()
{
    ModbusParams = TModbusParams {};
    platform::SetWritableHook(writableForOwner);
}

void TestSettingsLocation::cleanup()
{
    platform::SetWritableHook({});
}

void TestSettingsLocation::fileFollowsFolderAndExistingFile_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("beside");

    QTest::newRow("writable folder, no file") << false << QString() << true;
    QTest::newRow("read-only folder, no file") << true << QString() << false;
    QTest::newRow("writable folder holding the file") << false << "file" << true;
    // The file beside is read, but the user's own file is the one written.
    QTest::newRow("read-only folder holding the file") << true << "file" << false;
    QTest::newRow("writable folder holding a locked file") << false << "locked" << false;
    // A link the user placed there stays the file; the write says why it cannot follow.
    QTest::newRow("read-only folder holding a dangling link") << true << "link" << true;
}

void TestSettingsLocation::fileFollowsFolderAndExistingFile()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, existing);
    QFETCH(bool, beside);

    TempExecutable exe;
    ConfigHome config;
    if (existing == QLatin1String("file") || existing == QLatin1String("locked"))
        exe.writeSettings("[Port]\nName=COM2\n");
    if (existing == QLatin1String("locked"))
        QVERIFY(QFile::setPermissions(exe.settingsFile(), QFileDevice::ReadOwner));
    else if (existing == QLatin1String("link"))
        QVERIFY(QFile::link(config.path() + QStringLiteral("/elsewhere.ini"), exe.settingsFile()));
    std::optional<ReadOnlyFolder> guard;
    if (readOnly)
        guard.emplace(exe.folder());

    QCOMPARE(SettingsFileName(), beside ? exe.settingsFile() : config.settingsFile());
    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName,
             existing == QLatin1String("file") || existing == QLatin1String("locked")
                 ? QStringLiteral("COM2")
                 : QStringLiteral("COM1"));
    // Loading creates nothing anywhere, not even the configuration folder.
    QVERIFY(!QFileInfo::exists(config.path()));
}

void TestSettingsLocation::readOnlyFolderSavesToConfigHome()
{
    TempExecutable exe;
    ConfigHome config;
    ReadOnlyFolder readOnly(exe.folder());

    ModbusParams.PortName = QStringLiteral("COM4");
    ModbusParams.Station = 12;
    SaveModbusParams();
    QCOMPARE(QDir(exe.folder()).entryList(QDir::Files | QDir::System), QStringList());
    QFile saved(config.settingsFile());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(),
             QByteArray("[Port]\nName=COM4\nBaud=19200\nParity=2\n[Station]\nAddress=12\n"));

    // The next run finds it there, and a second save edits it key by key in place.
    saved.close();
    QVERIFY(saved.open(QIODevice::Append));
    saved.write("; kept\n[Alpha]\nAlpha=B\n");
    saved.close();
    ModbusParams = TModbusParams {};
    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM4"));
    QCOMPARE(ModbusParams.Station, quint8(12));
    QCOMPARE(ModbusParams.Alpha, QStringLiteral("B"));
    ModbusParams.Baud = 9600;
    SaveModbusParams();
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(),
             QByteArray("[Port]\nName=COM4\nBaud=9600\nParity=2\n[Station]\n"
                        "Address=12\n; kept\n[Alpha]\nAlpha=B\n"));
}

void TestSettingsLocation::lockedFileBesideIsReadUnderTheUsersOwn_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("installed folder") << true;
    QTest::newRow("writable folder") << false;
}

// An administrator saved once beside an installed tool: every other user reads that file as
// the defaults, and saves and reads their own changes over it.
void TestSettingsLocation::lockedFileBesideIsReadUnderTheUsersOwn()
{
    QFETCH(bool, readOnlyFolder);
    TempExecutable exe;
    ConfigHome config;
    const QByteArray administrators = "[Port]\nName=COM2\nBaud=9600\n[Station]\nAddress=5\n";
    exe.writeSettings(administrators);
    QVERIFY(QFile::setPermissions(exe.settingsFile(), QFileDevice::ReadOwner));
    std::optional<ReadOnlyFolder> guard;
    if (readOnlyFolder)
        guard.emplace(exe.folder());

    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM2"));
    QCOMPARE(ModbusParams.Baud, 9600);
    QCOMPARE(ModbusParams.Station, quint8(5));

    ModbusParams.Baud = 38400;
    SaveModbusParams();
    QCOMPARE(exe.readSettings(), administrators);
    QFile own(config.settingsFile());
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(),
             QByteArray("[Port]\nName=COM2\nBaud=38400\nParity=2\n[Station]\nAddress=5\n"));

    // The user's own file wins key by key; what it lacks still comes from the file beside.
    own.close();
    QVERIFY(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write("[Port]\nBaud=57600\n");
    own.close();
    ModbusParams = TModbusParams {};
    LoadModbusParams();
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM2"));
    QCOMPARE(ModbusParams.Baud, 57600);
    QCOMPARE(ModbusParams.Station, quint8(5));
    QVERIFY(QFile::setPermissions(exe.settingsFile(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

// The history server an administrator named beside an installed tool is the one every user's
// tool records to, whatever else their own file holds.
void TestSettingsLocation::historyServerComesFromTheFileBeside()
{
    TempExecutable exe;
    ConfigHome config;
    exe.writeSettings("[Records]\nDriver=QPSQL\nHost=db.plant\nDatabase=service\n");
    QVERIFY(QFile::setPermissions(exe.settingsFile(), QFileDevice::ReadOwner));
    const ReadOnlyFolder guard(exe.folder());
    QVERIFY(QDir().mkpath(QFileInfo(config.settingsFile()).absolutePath()));
    QFile own(config.settingsFile());
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("[Records]\nUser=ivanov\n");
    own.close();

    const RecordsConfig records = ReadToolRecordsConfig();
    QCOMPARE(records.driver, QStringLiteral("QPSQL"));
    QCOMPARE(records.host, QStringLiteral("db.plant"));
    QCOMPARE(records.database, QStringLiteral("service"));
    QCOMPARE(records.user, QStringLiteral("ivanov"));
    QVERIFY(QFile::setPermissions(exe.settingsFile(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settings_location.moc"
