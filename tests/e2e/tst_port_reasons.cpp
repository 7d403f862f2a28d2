// SPDX-License-Identifier: GPL-3.0-or-later
// Ports that cannot be opened or used, through the tool's link layer and the real libkalvex:
// the specified first line and the reason under it, exactly.
#include "link/commerror.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/registeraccess.h"
#include "platform/messagebox.h"

#include "messageboxes.h"
#include "simprocess.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Run as `tst_port_reasons --open PATH`, the test opens PATH as the tool does and prints what
// the message box said: the permission case runs so as another user when the test is root.
constexpr char openOption[] = "--open";

// Runs in the child process that refusedOpenTellsWhy starts through setpriv. It hooks the message
// boxes so that their text goes to stdout, loads the link library and opens PATH as the tool does.
// The exit code is 2 when the library does not load, 3 when the open succeeds, and 0 when the port
// is refused. The parent requires 0 and then compares stdout with the expected message.
int openAndPrint(const char *path)
{
    // Each box is answered Ok at once, so the open never waits for a user.
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest &request) {
        std::fputs(request.text.toUtf8().constData(), stdout);
        return platform::MsgResult::Ok;
    });
    if (!LoadLinkLibrary())
        return 2;
    return OpenPort(QFile::decodeName(path), 19200, 2) ? 3 : 0;
}

// Builds the expected text for a path with no device behind it. The missing-path row uses it, and
// so does the pulled-device test, which expects this same text once the pty is gone.
QString noDevice(const QString &path)
{
    return QStringLiteral("Невозможно открыть %1\nУстройство %1 не найдено: подключен ли адаптер?")
        .arg(path);
}

} // namespace

class TestPortReasons : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedOpenTellsWhy_data();
    void refusedOpenTellsWhy();
    void pulledDeviceTellsWhy();

private:
    // Every port path lies inside the temporary directory, so each run starts from fresh names.
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
};

void TestPortReasons::initTestCase()
{
    QVERIFY(LoadLinkLibrary());
    // The expected texts carry a reason line under the first line, which the test only gets when
    // the library describes its failures.
    QVERIFY(LinkLibraryDescribesFailures());
    // Another user must reach the locked file.
    QVERIFY(QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::ExeOther));
    QFile file(path("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    // Root opens anything, so the locked file is a device of group dialout that another user
    // outside the group opens; without root, a file nobody may open.
    QFile locked(path("locked"));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.close();
    if (geteuid() == 0) {
        // As root, the locked file is owned by root and group dialout with mode 0660. The user
        // nobody, with its groups cleared, is then refused even though the file exists.
        const group *dialout = getgrnam("dialout");
        QVERIFY2(dialout, "no group dialout on this system");
        QCOMPARE(chown(QFile::encodeName(path("locked")).constData(), 0, dialout->gr_gid), 0);
        QCOMPARE(chmod(QFile::encodeName(path("locked")).constData(), 0660), 0);
    } else {
        // Mode 0 refuses the non-root test user itself, so no child process is needed.
        QCOMPARE(chmod(QFile::encodeName(path("locked")).constData(), 0), 0);
    }
}

void TestPortReasons::refusedOpenTellsWhy_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing path") << path("absent") << noDevice(path("absent"));
    // A regular file and a directory both exist but are not serial ports; both rows expect the
    // same message shape.
    for (const char *name : { "file", "folder" })
        QTest::newRow(name) << path(name)
                            << QStringLiteral(
                                   "Невозможно открыть %1\n%1 — не последовательный порт.")
                                   .arg(path(name));
    // An empty port name leaves nothing after the first line's "open" text.
    QTest::newRow("empty name") << QString()
                                << "Невозможно открыть \nИмя порта не называет устройство: нужно "
                                   "COM1…COM256 или путь к устройству.";
    // The dialout advice is expected only in the root case, where the file really belongs to group
    // dialout.
    QTest::newRow("no permission")
        << path("locked")
        << (geteuid() == 0
                ? QStringLiteral(
                    "Невозможно открыть %1\nНет доступа к %1: пользователь не входит в "
                    "группу dialout, которой принадлежит устройство (sudo usermod "
                    "-aG dialout $USER, затем войти в систему заново).")
                : QStringLiteral("Невозможно открыть %1\nНет доступа к %1: у пользователя нет прав "
                                 "на это устройство."))
               .arg(path("locked"));
}

void TestPortReasons::refusedOpenTellsWhy()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    // Root would open the locked file itself, so this binary is run again as nobody through
    // setpriv in --open mode.
    if (geteuid() == 0 && port == path("locked")) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const passwd *nobody = getpwnam("nobody");
        if (setpriv.isEmpty() || !nobody)
            QSKIP("running as root without setpriv or user nobody: no user to be refused");
        QProcess child;
        // --clear-groups drops the supplementary groups, so the child cannot keep a dialout
        // membership.
        child.start(setpriv,
                    { QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                      QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                      QStringLiteral("--clear-groups"), QStringLiteral("--"),
                      QCoreApplication::applicationFilePath(), QLatin1String(openOption), port });
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), message);
        return;
    }
    // The test expects exactly one box, holding the whole message.
    MessageBoxes boxes;
    QVERIFY(!OpenPort(port, 19200, 2));
    QCOMPARE(boxes.texts(), QStringList { message });
}

// The module's port goes away under a working link (vk280-sim stopped, its pty gone).
void TestPortReasons::pulledDeviceTellsWhy()
{
    SimProcess sim(dir.path());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    MessageBoxes boxes;
    ModbusParams.PortName = sim.linkPath();
    QVERIFY(OpenPort(sim.linkPath(), 19200, 2));
    // This first read must succeed: it proves the link works before the device goes away, and if
    // it threw, the test would fail here.
    ReadRegister(1024);

    sim.stop();
    try {
        ReadRegister(1024);
        QFAIL("a read from a pulled device succeeded");
    } catch (const ECommError &error) {
        // The error names the port, speed, parity and address 1, with the port taken from the
        // ModbusParams.PortName set above.
        QCOMPARE(error.message(),
                 QStringLiteral("Неизвестная ошибка связи!\nустройство отключено\nПорт %1, "
                                "19200 бод, Even, адрес 1")
                     .arg(sim.linkPath()));
    }
    // The test expects the failed read to have shown no box, so the only text is the
    // missing-device one from this reopen.
    QVERIFY(!OpenPort(sim.linkPath(), 19200, 2));
    QCOMPARE(boxes.texts(), QStringList { noDevice(sim.linkPath()) });
}

int main(int argc, char **argv)
{
    // The child mode is checked before QCoreApplication and qExec, so a child run executes no test
    // slots.
    if (argc == 3 && std::strcmp(argv[1], openOption) == 0)
        return openAndPrint(argv[2]);
    QCoreApplication app(argc, argv);
    TestPortReasons test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_port_reasons.moc"
