// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"
#include "settingssets.h"

#include "tempexecutable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <chrono>
#include <thread>

// A saver process is killed at random moments while it writes the port settings: every kill
// must leave the old set or the new one, whole, and nothing that piles up in the folder.
class TestSettingsKill : public QObject
{
    Q_OBJECT
private slots:
    void setsTurnIntoEachOther();
    void killedSaveLeavesOneWholeSet();
};

namespace {
const QString iniName = QStringLiteral("VK280_View.ini");
const QString leftoverName = QStringLiteral("VK280_View.ini.saving");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool isWholeSet(const QByteArray &content)
{
    return content == settingssets::File(1) || content == settingssets::File(2);
}
} // namespace

// The check below compares whole files, so a save must turn one set's file into the other's.
void TestSettingsKill::setsTurnIntoEachOther()
{
    TempExecutable exe;
    exe.writeSettings(settingssets::File(1));
    settingssets::Apply(2);
    SaveModbusParams();
    QCOMPARE(exe.readSettings(), settingssets::File(2));
    settingssets::Apply(1);
    SaveModbusParams();
    QCOMPARE(exe.readSettings(), settingssets::File(1));
}

void TestSettingsKill::killedSaveLeavesOneWholeSet()
{
    TempExecutable exe;
    exe.writeSettings(settingssets::File(1));
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    int kills = 0;
    int leftovers = 0;
    bool seen[2] = { false, false };
    QElapsedTimer budget;
    budget.start();
    while (kills < 300 && budget.elapsed() < 5000) {
        QProcess saver;
        saver.start(QStringLiteral(SETTINGS_SAVER), { exe.folder() });
        QVERIFY2(saver.waitForReadyRead(10000), qPrintable(saver.errorString()));
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(3000)));
        saver.kill();
        QVERIFY(saver.waitForFinished(10000));
        QVERIFY2(saver.exitStatus() == QProcess::CrashExit, saver.readAllStandardError());
        ++kills;

        const QByteArray content = exe.readSettings();
        QVERIFY2(
            isWholeSet(content),
            qPrintable(
                QStringLiteral("after kill %1: %2").arg(kills).arg(QString::fromLatin1(content))));
        seen[content == settingssets::File(2)] = true;
        // A kill between naming the finished temporary file and renaming it leaves that file,
        // whole, under its one fixed name; the next save removes it.
        QStringList entries = QDir(exe.folder()).entryList(QDir::Files | QDir::Hidden);
        if (entries.removeOne(leftoverName)) {
            ++leftovers;
            QVERIFY(isWholeSet(readFile(QDir(exe.folder()).filePath(leftoverName))));
        }
        QCOMPARE(entries, QStringList { iniName });
    }
    qInfo("%d kills, %d left the temporary file", kills, leftovers);
    QVERIFY2(seen[0] && seen[1], "the saver was never killed after a save, or always");

    settingssets::Apply(2);
    SaveModbusParams();
    QCOMPARE(QDir(exe.folder()).entryList(QDir::Files | QDir::Hidden), QStringList { iniName });
    QCOMPARE(exe.readSettings(), settingssets::File(2));
}

QTEST_APPLESS_MAIN(TestSettingsKill)
#include "tst_settings_kill.moc"
