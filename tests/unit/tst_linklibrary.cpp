#include "app/startup.h"
#include "link/linklibrary.h"
#include "platform/executable.h"

#include "messageboxes.h"
#include "tempexecutable.h"

#include <QApplication>
#include <QFile>
#include <QTest>

// Each stand-in library lies in a folder of its own under stubs/ beside the test; the tool is
// made to believe it runs from that folder.
class TestLinkLibrary : public QObject
{
    Q_OBJECT
private slots:
    void binds_data();
    void binds();
    void missingLibraryEndsStartUpBeforeAnyWindow();

private:
    static void runFrom(const QString &variant);
};

void TestLinkLibrary::runFrom(const QString &variant)
{
    platform::OverrideExecutablePath(QCoreApplication::applicationDirPath()
                                     + QStringLiteral("/stubs/") + variant
                                     + QStringLiteral("/VK280_View"));
}

void TestLinkLibrary::binds_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("message");
    QTest::newRow("complete") << "complete" << QString();
    QTest::newRow("none at all") << "none"
                                 << "Не найдена библиотека kalvex.dll!";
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
    BindLinkLibrary({});
    runFrom(variant);
    MessageBoxes boxes;
    const bool bound = LoadLinkLibrary();
    platform::OverrideExecutablePath({});

    QCOMPARE(bound, message.isEmpty());
    if (bound) {
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(LinkLibrary().init_comm && LinkLibrary().invoke_modb && LinkLibrary().EnumParameters
                && LinkLibrary().Send_And_Receive && LinkLibrary().SetTout);
        QCOMPARE(LinkLibrary().invoke_modb(1, 3, 0, 1, nullptr), 14);
        return;
    }
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text, message);
    QCOMPARE(boxes.shown[0].caption, QStringLiteral("Ошибка!"));
    QCOMPARE(boxes.shown[0].icon, platform::MsgIcon::Error);
    QCOMPARE(boxes.shown[0].owner, nullptr);
}

void TestLinkLibrary::missingLibraryEndsStartUpBeforeAnyWindow()
{
    TempExecutable exe; // an empty folder: no library beside the executable
    MessageBoxes boxes;
    int argc = 1;
    char name[] = "VK280_View";
    char *argv[] = { name, nullptr };
    QCOMPARE(RunVK280View(argc, argv), -1);
    QCOMPARE(boxes.texts(), QStringList { "Не найдена библиотека kalvex.dll!" });
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(!QFile::exists(exe.settingsFile()));
}

QTEST_MAIN(TestLinkLibrary)
#include "tst_linklibrary.moc"
