// SPDX-License-Identifier: GPL-3.0-or-later
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutDisplayOrLibrary_data();
    void answersWithoutDisplayOrLibrary();
    void unknownOptionIsRefused();
};

void TestCommandLine::answersWithoutDisplayOrLibrary_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    const QStringList version { QStringLiteral("VK280_View " VK_VERSION "\n") };
    QTest::newRow("--version") << QStringList { "--version" } << version;
    QTest::newRow("-v") << QStringList { "-v" } << version;
    QTest::newRow("--version after --poll") << QStringList { "--poll", "--version" } << version;
    const QStringList help { "Usage:", "-h, --help", "-v, --version", "--poll",
                             "Сервисная программа" };
    QTest::newRow("--help") << QStringList { "--help" } << help;
    QTest::newRow("-h") << QStringList { "-h" } << help;
    // The toolkit's own options are only known once it is up; they must not hide --help.
    QTest::newRow("--help behind a toolkit option")
        << QStringList { "-platform", "xcb", "--help" } << help;
}

void TestCommandLine::answersWithoutDisplayOrLibrary()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    // The executable alone in a folder: no libkalvex.so beside it. Without a display the xcb
    // platform aborts, and a missing library would show a message box; either means the
    // window was about to start.
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("VK280_View"));
    QVERIFY(QFile::copy(QStringLiteral(VK280_VIEW_PATH), program));
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    QVERIFY(tool.waitForFinished(20000));
    const QString output = QString::fromUtf8(tool.readAllStandardOutput());
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    if (expected.size() == 1 && expected.first().endsWith(u'\n'))
        QCOMPARE(output, expected.first());
    for (const QString &text : expected)
        QVERIFY2(output.contains(text), qPrintable(output));
}

void TestCommandLine::unknownOptionIsRefused()
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(VK280_VIEW_PATH), { QStringLiteral("--no-such-option") });
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 1);
    // In Russian, as Qt's own texts are once its translation is loaded.
    const QString error = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("Неизвестный параметр «no-such-option»")),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
