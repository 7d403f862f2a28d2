// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"
#include "link/commerror.h"
#include "link/linklibrary.h"
#include "platform/executable.h"

#include "messageboxes.h"
#include "tempexecutable.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace {
// A library of our own kind held in the test: every port fails to open, for the reason the
// test puts in `failure`.
KalvexFailure failure {};

int32_t failingInitComm(const char *, int32_t, uint8_t)
{
    return KALVEX_LINK_FAILURE;
}

int32_t describeFailure(KalvexFailure *out)
{
    std::memcpy(out, &failure, sizeof failure);
    return failure.reason;
}

// Starts from a zeroed struct and copies each string with strcpy, so every argument must fit its
// fixed field along with its terminator. The "unterminated" row fills its device field afterwards
// instead.
KalvexFailure failureOf(int32_t reason, const char *device, const char *group = "",
                        int32_t osError = 0, const char *osMessage = "")
{
    KalvexFailure f {};
    f.reason = reason;
    f.osError = osError;
    std::strcpy(f.device, device);
    std::strcpy(f.group, group);
    std::strcpy(f.osMessage, osMessage);
    return f;
}
} // namespace

// Registers KalvexFailure with Qt's type system so it can be used as a QTest data column.
Q_DECLARE_METATYPE(KalvexFailure)

// Each stand-in library lies in a folder of its own under stubs/ beside the test; the tool is
// made to believe it runs from that folder.
class TestLinkLibrary : public QObject
{
    Q_OBJECT
private slots:
    void binds_data();
    void binds();
    void missingLibraryEndsStartUpBeforeAnyWindow();
    void startUpShowsMessagesInAWindow();
    void brokenLibraryFileSaysWhy();
    void secondLinesOnlyFromALibraryThatDescribes_data();
    void secondLinesOnlyFromALibraryThatDescribes();
    void refusedPortTellsWhy_data();
    void refusedPortTellsWhy();

private:
    static void runFrom(const QString &variant);
};

// Makes the tool believe its executable is stubs/<variant>/VK280_View, so the library search looks
// in that stub folder. Callers reset the path with an empty string once loading is done.
void TestLinkLibrary::runFrom(const QString &variant)
{
    platform::OverrideExecutablePath(QCoreApplication::applicationDirPath()
                                     + QStringLiteral("/stubs/") + variant
                                     + QStringLiteral("/VK280_View"));
}

// Each row names a stub folder and the single error box expected, where an empty message means the
// load must succeed. For each of the five entry points there is a no_<name> stub that lacks just
// that symbol.
void TestLinkLibrary::binds_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("message");
    QTest::newRow("complete") << "complete" << QString();
    QTest::newRow("none at all")
        << "none"
        << "Не найдена библиотека kalvex.dll!\nИскали libkalvex.so в папке программы ("
            + QCoreApplication::applicationDirPath()
            + "/stubs/none) и в системных папках библиотек.";
    for (const char *name :
         { "init_comm", "invoke_modb", "EnumParameters", "Send_And_Receive", "SetTout" }) {
        QTest::newRow(name) << QStringLiteral("no_") + QLatin1String(name)
                            << QStringLiteral("Библиотека kalvex.dll не содержит функции %1!")
                                   .arg(QLatin1String(name));
    }
}

void TestLinkLibrary::binds()
{
    QFETCH(QString, variant);
    QFETCH(QString, message);
    // Unbinding first makes each row load from nothing instead of keeping the library from the row
    // before.
    BindLinkLibrary({});
    runFrom(variant);
    MessageBoxes boxes;
    const bool bound = LoadLinkLibrary();
    // The override is reset right after loading, so later steps and tests look beside the real
    // test binary again.
    platform::OverrideExecutablePath({});

    QCOMPARE(bound, message.isEmpty());
    if (bound) {
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(LinkLibrary().init_comm && LinkLibrary().invoke_modb && LinkLibrary().EnumParameters
                && LinkLibrary().Send_And_Receive && LinkLibrary().SetTout);
        // The complete stub's invoke_modb returns 14 for this call, which proves the bound pointer
        // leads into the stub's code.
        QCOMPARE(LinkLibrary().invoke_modb(1, 3, 0, 1, nullptr), 14);
        return;
    }
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text, message);
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("Ошибка!"));
    QCOMPARE(boxes.shown[0].icon, platform::MsgIcon::Error);
    // A load failure happens before any window exists, so its box has no owner.
    QCOMPARE(boxes.shown[0].owner, nullptr);
}

void TestLinkLibrary::missingLibraryEndsStartUpBeforeAnyWindow()
{
    TempExecutable exe; // an empty folder: no library beside the executable
    MessageBoxes boxes;
    int argc = 1;
    char name[] = "VK280_View";
    char *argv[] = { name, nullptr };
    // With the library missing, start-up returns -1 after one box. No top-level widget remains and
    // no settings file is created, so nothing of a half-started tool is left behind.
    QCOMPARE(RunVK280View(argc, argv), -1);
    QCOMPARE(boxes.texts(),
             QStringList { "Не найдена библиотека kalvex.dll!\nИскали libkalvex.so в папке "
                           "программы ("
                           + exe.folder() + ") и в системных папках библиотек." });
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(!QFile::exists(exe.settingsFile()));
}

// The maker's library has the five entry points only: its codes above 17 mean nothing to the
// tool, and a port that fails to open is reported by the one specified line.
// Without the tests' hook a message must reach the engineer as a window: the command line's
// fallback (a line on stderr) would leave a desktop start-up failing without a word.
void TestLinkLibrary::startUpShowsMessagesInAWindow()
{
    TempExecutable exe;
    QString shown;
    // No MessageBoxes hook is installed here, so a real QMessageBox appears. A zero-interval timer
    // runs inside the box's own event loop, records the text of the visible box and closes it, so
    // the test neither blocks nor needs a person.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                shown = box->text();
                box->done(0);
            }
        }
    });
    closer.start(0);
    int argc = 1;
    char name[] = "VK280_View";
    char *argv[] = { name, nullptr };
    QCOMPARE(RunVK280View(argc, argv), -1);
    // Only the first line is compared, because the second line names the folder that was searched.
    QCOMPARE(shown.section(u'\n', 0, 0), QStringLiteral("Не найдена библиотека kalvex.dll!"));
}

// A file that is there but does not load is named with the loader's reason, not as missing.
void TestLinkLibrary::brokenLibraryFileSaysWhy()
{
    TempExecutable exe;
    // A plain text file under the library's name exists but cannot be loaded as a shared object.
    QFile broken(exe.folder() + QStringLiteral("/libkalvex.so"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared object");
    broken.close();
    BindLinkLibrary({});
    MessageBoxes boxes;
    QVERIFY(!LoadLinkLibrary());
    QCOMPARE(boxes.shown.size(), 1);
    const QStringList lines = boxes.shown[0].text.split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Не найдена библиотека kalvex.dll!"));
    const QString prefix = QStringLiteral("Файл ") + broken.fileName()
        + QStringLiteral(" есть, но не загружается: ");
    // What follows the prefix is the loader's own reason, which depends on the platform. The test
    // checks only that the prefix is present and that some text follows it.
    QVERIFY2(lines[1].startsWith(prefix) && lines[1].size() > prefix.size(), qPrintable(lines[1]));
}

// "complete" exports only the five entry points, while "described" also exports the failure
// description. Only with the description do a refused open and the port-not-open and link-failure
// codes gain a second line.
void TestLinkLibrary::secondLinesOnlyFromALibraryThatDescribes_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("describes");
    QTest::addColumn<QString>("openFailure");
    QTest::addColumn<QString>("notOpen");
    QTest::addColumn<QString>("deviceGone");
    const QString unknown = QStringLiteral("Неизвестная ошибка связи!");
    QTest::newRow("five entry points")
        << "complete" << false << "Невозможно открыть absent" << unknown << unknown;
    QTest::newRow("six") << "described" << true
                         << "Невозможно открыть absent\n"
                            "Устройство /dev/ttyUSB7 не найдено: подключен ли адаптер?"
                         << unknown + "\nпорт не открыт" << unknown + "\nустройство отключено";
}

void TestLinkLibrary::secondLinesOnlyFromALibraryThatDescribes()
{
    QFETCH(QString, variant);
    QFETCH(bool, describes);
    QFETCH(QString, openFailure);
    QFETCH(QString, notOpen);
    QFETCH(QString, deviceGone);
    runFrom(variant);
    MessageBoxes boxes;
    QVERIFY(LoadLinkLibrary());
    platform::OverrideExecutablePath({});
    QCOMPARE(LinkLibraryDescribesFailures(), describes);

    // The stubs refuse "absent" and open COM1, so exactly one box appears. Its caption is
    // "Ошибка", unlike the "Ошибка!" used for load failures.
    QVERIFY(!OpenPort(QStringLiteral("absent"), 19200, 2));
    QVERIFY(OpenPort(QStringLiteral("COM1"), 19200, 2));
    QCOMPARE(boxes.texts(), QStringList { openFailure });
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(CommErrorText(KALVEX_PORT_NOT_OPEN), notOpen);
    QCOMPARE(CommErrorText(KALVEX_LINK_FAILURE), deviceGone);
    // The codes every link library shares keep their one line.
    QCOMPARE(CommErrorText(KALVEX_NO_ANSWER), QStringLiteral("Нет ответа!"));
    QCOMPARE(CommErrorText(KALVEX_INVALID_REQUEST), QStringLiteral("Неизвестная ошибка связи!"));
}

// Each row gives the failure the library reports and the second line the box must show. That line
// is built from the reason, device, group, OS error and OS message.
void TestLinkLibrary::refusedPortTellsWhy_data()
{
    QTest::addColumn<KalvexFailure>("why");
    QTest::addColumn<QString>("secondLine"); // empty: the box has the first line only

    QTest::newRow("no description") << failureOf(KALVEX_REASON_NONE, "") << QString();
    QTest::newRow("name") << failureOf(KALVEX_REASON_BAD_NAME, "")
                          << "Имя порта не называет устройство: нужно COM1…COM256 или путь к "
                             "устройству.";
    QTest::newRow("settings") << failureOf(KALVEX_REASON_BAD_SETTINGS, "/dev/ttyS1")
                              << "Устройство /dev/ttyS1 не принимает эти скорость и четность.";
    QTest::newRow("no device") << failureOf(KALVEX_REASON_NO_DEVICE, "/dev/ttyS1", "", 2)
                               << "Устройство /dev/ttyS1 не найдено: подключен ли адаптер?";
    QTest::newRow("group to join")
        << failureOf(KALVEX_REASON_NO_PERMISSION, "/dev/ttyS1", "dialout", 13)
        << "Нет доступа к /dev/ttyS1: пользователь не входит в группу dialout, которой "
           "принадлежит устройство (sudo usermod -aG dialout $USER, затем войти в систему "
           "заново).";
    QTest::newRow("no group to join")
        << failureOf(KALVEX_REASON_NO_PERMISSION, "/dev/ttyS1", "", 13)
        << "Нет доступа к /dev/ttyS1: у пользователя нет прав на это устройство.";
    QTest::newRow("busy") << failureOf(KALVEX_REASON_BUSY, "/dev/ttyS1", "", 16)
                          << "Устройство /dev/ttyS1 занято другой программой: закройте ее и "
                             "повторите.";
    QTest::newRow("not serial") << failureOf(KALVEX_REASON_NOT_SERIAL, "/dev/null", "", 25)
                                << "/dev/null — не последовательный порт.";
    QTest::newRow("other") << failureOf(KALVEX_REASON_OTHER, "/dev/ttyS1", "", 5,
                                        "Input/output error")
                           << "Ошибка устройства /dev/ttyS1: Input/output error (код 5).";
    QTest::newRow("other, no words") << failureOf(KALVEX_REASON_OTHER, "/dev/ttyS1", "", 5)
                                     << "Ошибка устройства /dev/ttyS1 (код 5).";
    // A reason code the tool does not know falls back to the generic device line with the OS error
    // code.
    QTest::newRow("reason of a later library")
        << failureOf(99, "/dev/ttyS1", "", 71) << "Ошибка устройства /dev/ttyS1 (код 71).";
    // A foreign library that fills the path to the brim is read up to the field's end only.
    KalvexFailure unterminated = failureOf(KALVEX_REASON_NO_DEVICE, "");
    // The device field is filled with no terminator. The expected name is one character shorter
    // than the field, so its last byte is never taken as text.
    std::memset(unterminated.device, 'x', sizeof unterminated.device);
    QTest::newRow("unterminated")
        << unterminated
        << QStringLiteral("Устройство %1 не найдено: подключен ли адаптер?")
               .arg(QString(qsizetype(sizeof unterminated.device) - 1, u'x'));
}

void TestLinkLibrary::refusedPortTellsWhy()
{
    QFETCH(KalvexFailure, why);
    QFETCH(QString, secondLine);
    // Only init_comm is bound, since refusing a port in this test goes through no other entry
    // point.
    KalvexEntryPoints entryPoints {};
    entryPoints.init_comm = failingInitComm;
    BindLinkLibrary(entryPoints);
    BindLinkFailureDescription(describeFailure);
    // `failure` is set after binding, so describeFailure hands over this row's data.
    failure = why;
    MessageBoxes boxes;

    QVERIFY(!OpenPort(QStringLiteral("COM2"), 19200, 2));
    const QString first = QStringLiteral("Невозможно открыть COM2");
    QCOMPARE(boxes.texts(),
             QStringList { secondLine.isEmpty() ? first : first + u'\n' + secondLine });
    BindLinkLibrary({});
}

QTEST_MAIN(TestLinkLibrary)
#include "tst_linklibrary.moc"
