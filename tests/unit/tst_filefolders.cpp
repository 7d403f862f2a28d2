// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codepage.h"
#include "platform/filedialog.h"

#include "tempexecutable.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Each kind of file dialog starts in the folder last chosen for that kind, kept in the settings
// file beside every other byte of it.
class TestFileFolders : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void startsInTheLastFolderOfItsKind_data();
    void startsInTheLastFolderOfItsKind();
};

namespace {
// Answers the dialog with the next of `answers` (an empty text for Cancel) and keeps where each
// dialog was to start.
struct Answers
{
    explicit Answers(QStringList answers)
    {
        platform::SetSaveFileHook([this, answers](const platform::SaveFileRequest &request) {
            started << request.proposedPath;
            const QString answer = answers.value(started.size() - 1);
            return answer.isEmpty() ? std::nullopt : std::optional(answer);
        });
    }
    QStringList started;
};

QString ask(const QString &kind)
{
    return platform::SaveFileName({ nullptr, QStringLiteral("Сохранить"),
                                    QStringLiteral("/proposed/name.csv"),
                                    QStringLiteral("CSV (*.csv)"), kind });
}
} // namespace

void TestFileFolders::cleanup()
{
    platform::SetSaveFileHook({});
}

void TestFileFolders::startsInTheLastFolderOfItsKind_data()
{
    // The second dialog's kind, and whether the first was cancelled or its folder is gone
    // before the second.
    QTest::addColumn<QString>("secondKind");
    QTest::addColumn<QString>("first");
    // Where the second dialog starts: "chosen" (the first answer's folder) or "proposed".
    QTest::addColumn<QString>("secondStarts");

    QTest::newRow("same kind") << "Recorder"
                               << "chosen"
                               << "chosen";
    QTest::newRow("another kind") << "Report"
                                  << "chosen"
                                  << "proposed";
    QTest::newRow("first cancelled") << "Recorder"
                                     << "cancelled"
                                     << "proposed";
    QTest::newRow("folder removed since") << "Recorder"
                                          << "removed"
                                          << "proposed";
    QTest::newRow("no kind remembers nothing") << ""
                                               << "chosen"
                                               << "proposed";
}

void TestFileFolders::startsInTheLastFolderOfItsKind()
{
    QFETCH(QString, secondKind);
    QFETCH(QString, first);
    QFETCH(QString, secondStarts);

    TempExecutable exe;
    const QByteArray before = "; the engineer's own\r\n[Port]\r\nName=COM5\r\n";
    exe.writeSettings(before);
    QTemporaryDir elsewhere;
    const QString folder = elsewhere.filePath(QStringLiteral("Отчёты"));
    QVERIFY(QDir().mkpath(folder));
    const QString chosen = folder + QStringLiteral("/first.csv");

    Answers answers({ first == u"cancelled" ? QString() : chosen, QString() });
    QCOMPARE(ask(QStringLiteral("Recorder")), first == u"cancelled" ? QString() : chosen);
    if (first == u"removed")
        QVERIFY(QDir(folder).removeRecursively());
    ask(secondKind.isEmpty() ? QString() : secondKind);
    QCOMPARE(answers.started.value(0), QStringLiteral("/proposed/name.csv"));
    QCOMPARE(answers.started.value(1),
             secondStarts == u"chosen" ? folder + QStringLiteral("/name.csv")
                                       : QStringLiteral("/proposed/name.csv"));
    // Every byte that was there stays; the folder is added in its own section.
    const QByteArray after = exe.readSettings();
    QVERIFY2(after.startsWith(before), after.constData());
    if (first != u"cancelled")
        QCOMPARE(after.mid(before.size()),
                 "[Folders]\r\nRecorder=" + platform::ToCp1251(folder) + "\r\n");
}

QTEST_GUILESS_MAIN(TestFileFolders)
#include "tst_filefolders.moc"
