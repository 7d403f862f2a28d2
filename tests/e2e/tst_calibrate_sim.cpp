// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "link/fixedcoef.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/inputbox.h"
#include "platform/versioninfo.h"
#include "service/frmcalibrate.h"

#include "simwindowfixture.h"
#include "testpasswords.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

// A calibration of the virtual module on a pty through the real link library, started from the
// main window's menu: the input at 1 mA and 20 mA, then the output looped back to the input at
// about 1 mA and 20 mA. Afterwards the module reads its input in µA, and the report of the
// calibration holds what went over the line.
class TestCalibrateSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void calibratesTheModule();
    void adcErrorRefusedThenAborted();

private:
    // The log lines since `from` as "R1024x3=..." / "W8x8=..." words.
    QStringList transactions(qsizetype from) const;
    quint16 get(int reg) const
    {
        return quint16(fixture->sim.control(QStringLiteral("get %1").arg(reg)).toUInt());
    }

    std::unique_ptr<SimWindowFixture> fixture;
};

void TestCalibrateSim::initTestCase()
{
    platform::SetTodayHook([] { return QDate(2026, 12, 6); });
    platform::SetNowHook([] { return QDateTime(QDate(2026, 12, 6), QTime(14, 5, 9)); });
    InstallTestPasswords();
    platform::SetInputBoxHook(
        [](const platform::InputBoxRequest &) { return std::optional(TestCalibrationPassword); });
}

void TestCalibrateSim::init()
{
    fixture = std::make_unique<SimWindowFixture>();
    QVERIFY2(fixture->start(), qPrintable(fixture->errorString()));
    // The tool's restart wait is recorded, not slept: the module is back at once.
    fixture->command(QStringLiteral("restart-time 0"));
    // No supervision ticks in between: the log holds only what the wizard sends.
    fixture->window->pollPanel()->cbUseHotlink()->setChecked(false);
    // After its restart the module marks its data not valid for one integration time, which
    // the wizard's 4000 ms wait covers; the test records that wait instead of sleeping it, so
    // the data flags are held clear.
    fixture->command(QStringLiteral("set 1025 0"));
}

void TestCalibrateSim::cleanup()
{
    fixture.reset();
}

QStringList TestCalibrateSim::transactions(qsizetype from) const
{
    static const QRegularExpression line(
        QStringLiteral("fn=(\\d+) first=(\\d+) count=(\\d+) result=(\\S+)(?: values=(\\S+))?"));
    QStringList result;
    const QStringList lines = fixture->sim.logLines();
    for (qsizetype i = from; i < lines.size(); ++i) {
        const auto match = line.match(lines[i]);
        if (!match.hasMatch())
            continue;
        result.append((match.captured(1) == QLatin1String("3") ? u'R' : u'W') + match.captured(2)
                      + u'x' + match.captured(3) + u'=' + match.captured(5));
    }
    return result;
}

void TestCalibrateSim::calibratesTheModule()
{
    fixture->command(QStringLiteral("set 272 100"));
    fixture->command(QStringLiteral("set 273 1"));
    const qsizetype mark = fixture->mark();
    // What the engineer sets up before each "Далее >": the calibrator on the input, then the
    // module's output wired back to the input, a little off its nominal current.
    const QStringList setups { "input 1", "input 20", "input 1.05", "input 19.9", "" };
    QStringList seen;
    std::function<void()> step = [&] {
        if (!frmCalibrate || !frmCalibrate->isVisible()) {
            QTimer::singleShot(0, step);
            return;
        }
        auto *next = frmCalibrate->findChild<QPushButton *>("btClose_Next");
        frmCalibrate->findChild<QPushButton *>("btStart_Prev")->click();
        for (const QString &setup : setups) {
            if (!setup.isEmpty())
                fixture->command(setup);
            next->click();
            seen.append(frmCalibrate->windowTitle());
        }
        seen.append(
            frmCalibrate->findChild<QPlainTextEdit *>("meTip")->toPlainText().section(u'\n', 0, 0));
        frmCalibrate->findChild<QLineEdit *>("edOperator")
            ->setText(QStringLiteral("Петрова А. С."));
        frmCalibrate->findChild<QLineEdit *>("edReference")
            ->setText(QStringLiteral("Калибратор тока, зав. № 0417"));
        frmCalibrate->findChild<QPushButton *>("btSaveReport")->click();
        next->click();
    };
    const QString reportPath = fixture->dir.filePath(QStringLiteral("report.pdf"));
    platform::SetSaveFileHook(
        [&](const platform::SaveFileRequest &) { return std::optional(reportPath); });
    QTimer::singleShot(0, step);
    fixture->window->findChild<QAction *>(QStringLiteral("miCalib"))->trigger();
    platform::SetSaveFileHook({});

    // Only the report's "saved" box.
    QCOMPARE(fixture->boxes.shown.size(), 1);
    QCOMPARE(fixture->boxes.shown[0].icon, platform::MsgIcon::Information);
    QCOMPARE(seen,
             (QStringList { "Калибровка - шаг 2 из 5", "Калибровка - шаг 3 из 5",
                            "Калибровка - шаг 4 из 5", "Калибровка - шаг 5 из 5",
                            "Калибровка завершена", "Калибровка успешно завершена!" }));
    QVERIFY(!frmCalibrate);
    QCOMPARE(fixture->sleeps,
             (QList<unsigned> { 250, 250, 3000, 4000, 4000, 4000, 4000, 250, 250, 3000 }));

    const QStringList sent = transactions(mark);
    QCOMPARE(sent.size(), 23);
    // "Начать" reads the identity for the report and the operating parameters of before.
    QCOMPARE(sent.mid(0, 9),
             (QStringList { "R257x1=1", "R258x1=192", "R259x1=2", "R0x1=18", "R3x1=258",
                            "R1x1=2328", "R2x1=24815", "R256x1=24820", "R272x3=100,1,0" }));
    QCOMPARE(sent.mid(9, 5),
             (QStringList { "W256x1=65535", "W1912x1=43690", "W8x8=1,0,0,0,1,0,0,0",
                            "W272x3=2000,0,0", "W1911x1=43690" }));
    QList<quint16> readings;
    for (int i = 14; i < 18; ++i) {
        QVERIFY2(sent[i].startsWith(QLatin1String("R1024x3=")), qPrintable(sent[i]));
        readings.append(quint16(sent[i].section(u',', 2).toUInt()));
    }
    QCOMPARE(sent.mid(18, 1), QStringList { "W1912x1=43690" });
    QVERIFY(sent[19].startsWith(QLatin1String("W8x8=")));
    // Then the main window reads the operating parameters in force; the report reads nothing.
    QCOMPARE(sent.mid(20), (QStringList { "W256x1=27430", "W1911x1=43690", "R272x3=2000,0,0" }));

    // The output pair takes 1000 and 20000 µA to the readings of the looped-back output.
    const double outputGain = DecodeFixed({ get(12), get(13) });
    const double outputOffset = DecodeFixed({ get(14), get(15) });
    QVERIFY(qAbs(1000 * outputGain + outputOffset - readings[2]) < 1.0);
    QVERIFY(qAbs(20000 * outputGain + outputOffset - readings[3]) < 1.0);
    QVERIFY(readings[2] > readings[0] && readings[3] < readings[1]);

    // The report: the PDF reads back with the module, the readings and the stored words.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), { reportPath, QStringLiteral("-") });
    QVERIFY2(pdftotext.waitForFinished(30000) && pdftotext.exitCode() == 0,
             "pdftotext (poppler-utils, installed by scripts/bootstrap) did not read the report");
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    QStringList expected { "Протокол калибровки",
                           "VK (7)280",
                           "A280",
                           "01.02",
                           "15.03.24",
                           "20.03.24",
                           "06.12.2026 14:05",
                           "COM1",
                           "Петрова А. С.",
                           "Калибратор тока, зав. № 0417",
                           "VK280_View " + platform::VersionString("FileVersion").value(),
                           "в отсчётах АЦП" };
    for (quint16 reading : readings)
        expected.append(QString::number(reading));
    for (int reg = 8; reg <= 15; ++reg)
        expected.append(QStringLiteral("0x%1").arg(
            QString::number(get(reg), 16).toUpper().rightJustified(4, u'0')));
    for (const QString &part : expected)
        QVERIFY2(text.contains(part), qPrintable(part));

    QFile journal(fixture->dir.filePath(QStringLiteral("calibration-journal.csv")));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QByteArray bytes = journal.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList header = lines[0].split(u';');
    const QStringList fields = lines[1].split(u';');
    QCOMPARE(fields.size(), header.size());
    QStringList readingFields;
    for (const char *name : { "R1, отсч.", "R20, отсч.", "O1, отсч.", "O20, отсч." })
        readingFields.append(fields[header.indexOf(QString::fromUtf8(name))]);
    QCOMPARE(readingFields,
             (QStringList { QString::number(readings[0]), QString::number(readings[1]),
                            QString::number(readings[2]), QString::number(readings[3]) }));
    QCOMPARE(fields[header.indexOf(QStringLiteral("Рег. номер"))], QStringLiteral("A280"));
    QCOMPARE(fields[header.indexOf(QStringLiteral("Время"))],
             QStringLiteral("2026-12-06T14:05:09"));

    // After its restart the module reads its input in µA.
    for (const auto &[milliampere, microampere] :
         { std::pair { "12", 12000 }, std::pair { "4", 4000 }, std::pair { "20", 20000 } }) {
        fixture->command(QStringLiteral("input ") + QLatin1String(milliampere));
        const int value = get(1026);
        QVERIFY2(qAbs(value - microampere) <= 2, qPrintable(QString::number(value)));
    }
}

// The module's own ADC error over the line: the reading is refused and the step stays; once the
// module is well the same button takes it. An abort then says what the module was left with.
void TestCalibrateSim::adcErrorRefusedThenAborted()
{
    QStringList seen;
    std::function<void()> step = [&] {
        if (!frmCalibrate || !frmCalibrate->isVisible()) {
            QTimer::singleShot(0, step);
            return;
        }
        auto *next = frmCalibrate->findChild<QPushButton *>("btClose_Next");
        frmCalibrate->findChild<QPushButton *>("btStart_Prev")->click();
        fixture->command(QStringLiteral("input 1"));
        fixture->command(QStringLiteral("adc-error on"));
        next->click();
        seen.append(QString::number(frmCalibrate->Step));
        fixture->command(QStringLiteral("adc-error off"));
        next->click();
        seen.append(QString::number(frmCalibrate->Step));
        fixture->boxes.answers << platform::MsgResult::Ok << platform::MsgResult::No;
        frmCalibrate->findChild<QPushButton *>("btAbort")->click();
    };
    QTimer::singleShot(0, step);
    fixture->window->findChild<QAction *>(QStringLiteral("miCalib"))->trigger();

    QCOMPARE(seen, (QStringList { "1", "2" }));
    QCOMPARE(fixture->boxes.texts().mid(0, 2),
             (QStringList { "Ошибка АЦП модуля: показание не может быть принято. Проверьте "
                            "модуль и повторите шаг.",
                            "Вы действительно хотите прервать процесс калибровки?" }));
    QCOMPARE(fixture->boxes.shown.size(), 3);
    QCOMPARE(fixture->boxes.shown[2].caption, QStringLiteral("Калибровка прервана"));
    QVERIFY(!frmCalibrate);
    // Declined: the module keeps the calibration's modes and its neutral coefficients.
    QCOMPARE(get(272), quint16(2000));
    QCOMPARE(get(256), quint16(0xFFFF));
}

QTEST_MAIN(TestCalibrateSim)
#include "tst_calibrate_sim.moc"
