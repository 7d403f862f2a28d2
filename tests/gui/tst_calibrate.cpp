// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "common/exception.h"
#include "link/moduleimage.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/inputbox.h"
#include "platform/versioninfo.h"
#include "records/recordsink.h"
#include "service/accuracycheck.h"
#include "service/calibreport.h"
#include "service/frmcalibrate.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"
#include "testpasswords.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using Words = QList<quint16>;

// The calibration wizard against the in-process module: its steps, its module traffic and
// waits, its checks of the readings and its ways out.
class TestCalibrate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheWelcomePage();
    void fullCalibrationTraffic();
    void inputLimits_data();
    void inputLimits();
    void outputStepsTakeAnyReading_data();
    void outputStepsTakeAnyReading();
    void equalOutputReadingsRefused_data();
    void equalOutputReadingsRefused();
    void unstorableCoefficientWritesNothing();
    void readingFlags_data();
    void readingFlags();
    void backFromThreeReMeasuresR20Only();
    void closing_data();
    void closing();
    void enterAndEscapeDoNothing();
    void failedStartReturnsToWelcomeStillInProgress();
    void failedReadingRetriedBySameButton();
    void restoreModes_data();
    void restoreModes();
    void restoreModesFailedIsOfferedAgain();
    void startFailedBeforeAnyWriteNeedsNoNotice();
    void retriedStartKeepsTheModesOfBefore();
    void reportSavedWithItsJournalLine();
    void reportSavedWithTheLinkDown();
    void signersRememberedInTheSettings_data();
    void signersRememberedInTheSettings();
    void reportCancelledOrUnwritable_data();
    void reportCancelledOrUnwritable();
    void reportRefusedBesideAnotherJournal_data();
    void reportRefusedBesideAnotherJournal();
    void menuRefusesWithoutPassword_data();
    void menuRefusesWithoutPassword();
    void menuRunsTheWizardWithTimersSuspended_data();
    void menuRunsTheWizardWithTimersSuspended();
    void checkButtonsOpenTheCheck_data();
    void checkButtonsOpenTheCheck();
    void reportCarriesTheChecks_data();
    void reportCarriesTheChecks();
    void calibrationRecordedOnceAtTheEnd_data();
    void calibrationRecordedOnceAtTheEnd();

private:
    // Finds a wizard push button by object name; findChild gives null when there is none, so a
    // name the form lacks would crash the click helpers.
    QPushButton *button(const char *name) { return wizard->findChild<QPushButton *>(name); }
    // The text of the read-only tip pane, where the welcome page, each step and the final page
    // tell the engineer what to do.
    QString tip() { return wizard->findChild<QPlainTextEdit *>("meTip")->toPlainText(); }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Moves forward to `step`, the module reading `readings` one after another at the steps
    // that read; fails the test on any message.
    void advanceTo(int step, const QList<quint16> &readings = { 2633, 52464, 2633, 52464 });
    // The values of the call-th entry of the link's invoke log, as Words. Reads count in the index
    // too, so it matches transactions(): in fullCalibrationTraffic written(9) is the first write,
    // after the nine reads of "Начать".
    Words written(int call) const
    {
        const std::vector<quint16> values = module->link.invokes().at(call).values;
        return Words(values.begin(), values.end());
    }

    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmCalibrate> wizard;
    // Every event the sink installed in init receives, in the order it was sent; cleared in init
    // so each test starts empty.
    QList<RecordEvent> recorded;
};

namespace {
// A finished check of one point with the given verdict.
CheckResult checkOf(bool pass)
{
    // A complete check of one point at 12 against 12. Given 12000 it is expected to pass, given
    // 12100 to fail; reportCarriesTheChecks relies on these verdicts for "годен" and "не годен".
    CheckResult check;
    check.complete = true;
    check.points.append(
        EvaluatePoint(check.setup, 12, 12, { quint16(pass ? 12000 : 12100) }, false));
    return check;
}
} // namespace

void TestCalibrate::initTestCase()
{
    // Installed once for the whole case; the menu tests type TestCalibrationPassword, or something
    // else, against it.
    InstallTestPasswords();
}

void TestCalibrate::init()
{
    // The report's folder is remembered in a settings file of the test's own.
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    // Fixed clock and version hooks make the report's file name, the journal's time and the
    // record's time compare exactly; cleanup unsets each of them.
    platform::SetTodayHook([] { return QDate(2026, 12, 6); });
    platform::SetNowHook([] { return QDateTime(QDate(2026, 12, 6), QTime(14, 5, 9)); });
    // Only the FileVersion key gets an answer; any other key yields nullopt, as if the resource
    // had no such entry.
    platform::SetVersionStringHook([](const QString &key) {
        return key == QLatin1String("FileVersion") ? std::optional(QStringLiteral("9.8.7.6"))
                                                   : std::nullopt;
    });
    recorded.clear();
    // Collects each record event in memory instead of writing history;
    // calibrationRecordedOnceAtTheEnd swaps in a sink that throws.
    SetRecordSink([this](const RecordEvent &e) { recorded.append(e); });
    wizard = std::make_unique<TfrmCalibrate>();
    wizard->show();
    // Exposed rather than active: the tests click the buttons directly and need no keyboard focus,
    // except enterAndEscapeDoNothing, which sets focus itself.
    QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
}

void TestCalibrate::cleanup()
{
    // Hooks that single tests set are cleared before the wizard goes, so none of them leaks into
    // the next test; the wizard is destroyed while the record sink is still installed.
    platform::SetInputBoxHook({});
    platform::SetSaveFileHook({});
    wizard.reset();
    SetRecordSink({});
    platform::SetTodayHook({});
    platform::SetNowHook({});
    platform::SetVersionStringHook({});
    boxes.reset();
    module.reset();
    exe.reset();
}

// From the welcome page "Начать" leads to step 1. Before Далее at each of steps 1 to 4,
// readings[Step - 1] is poked into register 1026, so with the defaults step 1 reads 2633, step 2
// reads 52464, step 3 reads 2633 and step 4 reads 52464; step 5 reads nothing. A shorter list
// works as long as no step beyond its end is reached: advanceTo(3, { 2700, 52000 }) uses indices 0
// and 1 only.
void TestCalibrate::advanceTo(int step, const QList<quint16> &readings)
{
    if (wizard->Step == 0)
        click("btStart_Prev");
    // Moves on from whatever step the wizard is already on, so calling it with rising steps walks
    // one calibration forward, as reportSavedWithItsJournalLine does.
    while (wizard->Step < step) {
        if (wizard->Step >= 1 && wizard->Step <= 4)
            module->poke(1026, readings.at(wizard->Step - 1));
        click("btClose_Next");
    }
    // Any box means a step refused its reading or a write failed; the joined texts name which one.
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    QCOMPARE(int(wizard->Step), step);
    // Clears the fixture's log and waits so that the test sees only what its own clicks cause.
    module->clear();
}

void TestCalibrate::opensOnTheWelcomePage()
{
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Калибровка"));
    // The greeting first, then what "Начать" will change and what an abort leaves.
    QVERIFY2(tip().startsWith(QStringLiteral("Вас приветствует мастер калибровки!\n")),
             qPrintable(tip()));
    for (const char *said :
         { "коэффициенты будут сброшены", "время интегрирования станет 2000 мс",
           "режимы входа и выхода станут «0 .. 20 мА»", "дата калибровки будет стёрта",
           "модуль останется неоткалиброванным", "«Вернуть режимы работы»" })
        QVERIFY2(tip().contains(QString::fromUtf8(said)), said);
    for (const char *name : { "btSaveReport", "btRestoreModes" })
        QVERIFY2(button(name)->isHidden(), name);
    QVERIFY(wizard->findChild<QPlainTextEdit *>("meTip")->isReadOnly());
    QCOMPARE(button("btStart_Prev")->text(), QStringLiteral("Начать"));
    QCOMPARE(button("btClose_Next")->text(), QStringLiteral("Закрыть"));
    QVERIFY(button("btAbort")->isHidden());
    // The title bar has no close box, so the wizard's buttons are the way out; wizard->close() can
    // still be called, as closing does.
    QVERIFY(!(wizard->windowFlags() & Qt::WindowCloseButtonHint));
    // None of the three is a default button, so Enter in the wizard presses nothing;
    // enterAndEscapeDoNothing relies on this.
    for (const char *name : { "btStart_Prev", "btClose_Next", "btAbort" })
        QVERIFY2(!button(name)->autoDefault() && !button(name)->isDefault(), name);
    QCOMPARE(int(wizard->Step), 0);
    QVERIFY(!wizard->InProgress);
    // The coefficients start neutral, as 1,0,0,0,1,0,0,0; the start writes these words to register
    // 8.
    QCOMPARE(Words(wizard->Coefs.Words.begin(), wizard->Coefs.Words.end()),
             (Words { 1, 0, 0, 0, 1, 0, 0, 0 }));
    QVERIFY(module->transactions().isEmpty());
}

void TestCalibrate::fullCalibrationTraffic()
{
    // Registers 272..274 are set to 100, 1 and 2; the final tip must report them as the state
    // before calibration, and restoreModes writes them back.
    module->poke(272, 100);
    module->poke(273, 1);
    module->poke(274, 2);
    struct Seen
    {
        QString title, tip, prev, next;
        bool prevShown, abortShown;
    };
    QList<Seen> seen;
    // Takes a snapshot of the title, the tip, both button texts and which buttons show, after each
    // click.
    auto look = [&] {
        seen.append({ wizard->windowTitle(), tip(), button("btStart_Prev")->text(),
                      button("btClose_Next")->text(), button("btStart_Prev")->isVisible(),
                      button("btAbort")->isVisible() });
    };

    click("btStart_Prev");
    look();
    // The input at 1 mA and 20 mA, then the output looped back to the input at 1 and 20 mA.
    for (double milliampere : { 1.0, 20.0, 1.0, 20.0 }) {
        module->module().setInputCurrent(milliampere);
        click("btClose_Next");
        look();
    }
    // Далее on step 5 stores the coefficients and opens the final page.
    click("btClose_Next");
    look();

    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    // "Начать" first reads the identity and the operating parameters, before any write.
    const QStringList reads { "R257x1", "R258x1", "R259x1", "R0x1",  "R3x1",
                              "R1x1",   "R2x1",   "R256x1", "R272x3" };
    // Start writes, four step reads of the three registers from 1024 (flags in 1024 and 1025, the
    // reading in 1026), then the store; the R1024x3 entries are the four readings R1, R20, O1 and
    // O20.
    const QStringList calibration { "W256x1",  "W1912x1", "W8x8",    "W272x3",  "W1911x1",
                                    "R1024x3", "R1024x3", "R1024x3", "R1024x3", "W1912x1",
                                    "W8x8",    "W256x1",  "W1911x1" };
    QCOMPARE(module->transactions(), reads + calibration);
    // w skips the identity reads, so written(w + n) is entry n of the calibration list: w + 2 is
    // W8x8 with the neutral words and w + 10 the second W8x8 with the computed ones.
    const int w = int(reads.size());
    QCOMPARE(written(w + 0), Words { 0xFFFF });
    QCOMPARE(written(w + 1), Words { 0xAAAA });
    QCOMPARE(written(w + 2), (Words { 1, 0, 0, 0, 1, 0, 0, 0 }));
    QCOMPARE(written(w + 3), (Words { 2000, 0, 0 }));
    QCOMPARE(written(w + 4), Words { 0xAAAA });
    QCOMPARE(written(w + 9), Words { 0xAAAA });
    QCOMPARE(written(w + 10),
             (Words { 0x0000, 0x619B, 0xFFFC, 0x1115, 0x0002, 0x9F67, 0x000A, 0x50D7 }));
    QCOMPARE(written(w + 11), Words { 0x6B26 });
    QCOMPARE(written(w + 12), Words { 0xAAAA });
    // The start and the store each wait 250, 250 and 3000; each of the four readings waits 4000
    // before its read.
    QCOMPARE(module->sleeps,
             (QList<unsigned> { 250, 250, 3000, 4000, 4000, 4000, 4000, 250, 250, 3000 }));
    QCOMPARE(ModuleImage.integrationTime, quint16(2000));
    QCOMPARE(ModuleImage.inputMode, quint16(0));
    QCOMPARE(ModuleImage.outputMode, quint16(0));
    QCOMPARE(wizard->Coefs.Readings.R1, quint16(2633));
    QCOMPARE(wizard->Coefs.Readings.O20, quint16(52464));

    // Six snapshots: one after "Начать" and one after each of the five Далее clicks.
    QCOMPARE(seen.size(), 6);
    const QString back = QStringLiteral("< Назад");
    const QString next = QStringLiteral("Далее >");
    const QStringList tips { "Подайте на вход 1 мА", "Подайте на вход 20 мА",
                             "Установите на выходе 1 мА", "Установите на выходе 20 мА",
                             "Сохранение коэффициентов" };
    for (int n = 1; n <= 5; ++n) {
        const Seen &s = seen[n - 1];
        QCOMPARE(s.title, QStringLiteral("Калибровка - шаг %1 из 5").arg(n));
        QCOMPARE(s.tip, tips[n - 1]);
        QCOMPARE(s.prev, back);
        QCOMPARE(s.next, next);
        // Назад is hidden on step 1, since "Начать" and Назад share one button and there is no
        // step 0 to go back to.
        QCOMPARE(s.prevShown, n > 1);
        QVERIFY(s.abortShown);
    }
    QCOMPARE(seen[5].title, QStringLiteral("Калибровка завершена"));
    QVERIFY2(seen[5].tip.startsWith(QStringLiteral("Калибровка успешно завершена!\n")),
             qPrintable(seen[5].tip));
    QVERIFY2(seen[5].tip.contains(QStringLiteral(
                 "До калибровки было: время интегрирования 100 мс, вход «4 .. 20 мА», "
                 "выход «выключен».")),
             qPrintable(seen[5].tip));
    QCOMPARE(seen[5].next, QStringLiteral("Закрыть"));
    // On the final page only Закрыть remains, and InProgress is cleared just below.
    QVERIFY(!seen[5].prevShown && !seen[5].abortShown);
    QVERIFY(!wizard->InProgress);

    // After its restart the module reads the current in µA.
    module->module().setInputCurrent(12.0);
    const quint16 reading = module->module().peek(1026).value();
    // A tolerance of 2 counts around 12000 allows for the module's own measuring.
    QVERIFY2(qAbs(int(reading) - 12000) <= 2, qPrintable(QString::number(reading)));
}

// The rows sit on each side of the accepted bands, 2370..2896 at 1 mA and 47218..57710 at 20 mA,
// plus the extremes 0 and 65535, which both fail.
void TestCalibrate::inputLimits_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("reading");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1 mA, 2369") << 1 << 2369 << false;
    QTest::newRow("1 mA, 2370") << 1 << 2370 << true;
    QTest::newRow("1 mA, 2633") << 1 << 2633 << true;
    QTest::newRow("1 mA, 2896") << 1 << 2896 << true;
    QTest::newRow("1 mA, 2897") << 1 << 2897 << false;
    QTest::newRow("1 mA, 0") << 1 << 0 << false;
    QTest::newRow("1 mA, 65535") << 1 << 65535 << false;
    QTest::newRow("20 mA, 47217") << 2 << 47217 << false;
    QTest::newRow("20 mA, 47218") << 2 << 47218 << true;
    QTest::newRow("20 mA, 57710") << 2 << 57710 << true;
    QTest::newRow("20 mA, 57711") << 2 << 57711 << false;
}

void TestCalibrate::inputLimits()
{
    QFETCH(int, step);
    QFETCH(int, reading);
    QFETCH(bool, accepted);
    advanceTo(step);
    const QString title = wizard->windowTitle();
    const QString shownTip = tip();
    module->poke(1026, quint16(reading));
    click("btClose_Next");

    // A refused reading still costs one read of three registers and one 4000 wait; the refusal
    // comes after the read.
    QCOMPARE(module->transactions(), QStringList { "R1024x3" });
    QCOMPARE(module->sleeps, QList<unsigned> { 4000 });
    // Step 1 fills R1 and step 2 fills R20.
    const quint16 &target = step == 1 ? wizard->Coefs.Readings.R1 : wizard->Coefs.Readings.R20;
    if (accepted) {
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(int(wizard->Step), step + 1);
        QCOMPARE(int(target), reading);
        return;
    }
    QCOMPARE(boxes->texts(),
             QStringList { "Входное значение тока не соответствует требуемому.\n"
                           "Проверьте схему подключения!" });
    QCOMPARE(boxes->shown.at(0).icon, platform::MsgIcon::Error);
    QCOMPARE(int(wizard->Step), step);
    QCOMPARE(wizard->windowTitle(), title);
    QCOMPARE(tip(), shownTip);
    // A refused reading leaves the target at 0: nothing earlier filled it, since advanceTo(2)
    // fills only R1 and advanceTo(1) fills neither.
    QCOMPARE(int(target), 0);
}

// The readings O1 and O20 go in, and the words expected in registers 12..15 come out; unlike the
// input steps, the output steps have no band to check.
void TestCalibrate::outputStepsTakeAnyReading_data()
{
    QTest::addColumn<int>("o1");
    QTest::addColumn<int>("o20");
    QTest::addColumn<Words>("outputWords");
    QTest::newRow("rising") << 2633 << 52464 << Words { 0x0002, 0x9F67, 0x000A, 0x50D7 };
    // A falling output: the gain is negative, its top bit set.
    QTest::newRow("O20 < O1") << 30000 << 3000 << Words { 0xFFFE, 0x9437, 0x7ABD, 0x0D79 };
    // The smallest slope still moves the output.
    QTest::newRow("one count apart") << 0 << 1 << Words { 0x0000, 0x0003, 0xFFFF, 0xF287 };
}

void TestCalibrate::equalOutputReadingsRefused_data()
{
    QTest::addColumn<int>("reading");
    QTest::newRow("flat at 0") << 0;
    QTest::newRow("flat at 1 mA") << 2633;
    QTest::newRow("flat near the top") << 40000;
}

void TestCalibrate::equalOutputReadingsRefused()
{
    QFETCH(int, reading);
    // Both output steps get the same reading, so step 5 sees O1 equal to O20.
    advanceTo(5, { 2633, 52464, quint16(reading), quint16(reading) });
    click("btClose_Next");

    QCOMPARE(boxes->texts(),
             QStringList { QStringLiteral("Показания при 1 мА и при 20 мА на выходе совпадают "
                                          "(O1 = O20 = %1): усиление выхода было бы равно 0, и "
                                          "выход модуля не менялся бы.\nПроверьте подключение "
                                          "выхода и повторите шаги 3 и 4!")
                               .arg(reading) });
    // The refusal comes before any traffic: no store writes, no waits, the wizard stays on step 5.
    QVERIFY(module->transactions().isEmpty());
    QVERIFY(module->sleeps.isEmpty());
    QCOMPARE(int(wizard->Step), 5);
    QVERIFY(wizard->InProgress);
    // Register 256 still holds the 0xFFFF the start wrote, so the calibration is still open on the
    // module.
    QCOMPARE(module->module().peek(256), std::optional<quint16>(0xFFFF));
}

void TestCalibrate::outputStepsTakeAnyReading()
{
    QFETCH(int, o1);
    QFETCH(int, o20);
    QFETCH(Words, outputWords);
    advanceTo(6, { 2633, 52464, quint16(o1), quint16(o20) });
    QCOMPARE(wizard->Coefs.Readings.O1, quint16(o1));
    QCOMPARE(wizard->Coefs.Readings.O20, quint16(o20));
    Words stored;
    // Registers 12..15 are the last four of the eight words stored from register 8.
    for (quint16 reg = 12; reg <= 15; ++reg)
        stored.append(module->module().peek(reg).value());
    QCOMPARE(stored, outputWords);
}

void TestCalibrate::unstorableCoefficientWritesNothing()
{
    // An output that barely moves near the top of the scale needs an offset beyond 32767.
    advanceTo(5, { 2633, 52464, 40000, 40001 });
    click("btClose_Next");

    // A single box naming the output offset, and no write to the module.
    QCOMPARE(boxes->texts().size(), 1);
    QVERIFY2(boxes->texts().at(0).contains(QStringLiteral("смещение выхода")),
             qPrintable(boxes->texts().at(0)));
    QVERIFY(module->transactions().isEmpty());
    QCOMPARE(int(wizard->Step), 5);
    QVERIFY(wizard->InProgress);
    QCOMPARE(module->module().peek(256), std::optional<quint16>(0xFFFF));
    // The neutral coefficients of the start stay.
    QCOMPARE(module->module().peek(8), std::optional<quint16>(1));
    QCOMPARE(module->module().peek(9), std::optional<quint16>(0));
}

void TestCalibrate::readingFlags_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("moduleFlags"); // register 1024
    QTest::addColumn<int>("dataFlags"); // register 1025
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("answer"); // platform::MsgResult to the "not valid" question
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("accepted");
    // The ADC error text; its rows show it wins: with a not-valid flag as well only it appears,
    // and it comes before the input check.
    const QString adc = QStringLiteral("Ошибка АЦП модуля: показание не может быть принято. "
                                       "Проверьте модуль и повторите шаг.");
    const QString input = QStringLiteral("Входное значение тока не соответствует требуемому.\n"
                                         "Проверьте схему подключения!");
    // The not-valid question quotes the reading, so a row's expected text depends on the value
    // poked.
    const auto notValid = [](int reading) {
        return QStringLiteral("Модуль отметил показание %1 как недостоверное "
                              "(«Данные недостоверны»).\nПринять это показание?")
            .arg(reading);
    };
    const int yes = int(platform::MsgResult::Yes);
    const int no = int(platform::MsgResult::No);
    QTest::newRow("ADC error at 1 mA")
        << 1 << 0x10 << 0 << 2633 << no << QStringList { adc } << false;
    QTest::newRow("ADC error at the output")
        << 3 << 0x10 << 0 << 2633 << no << QStringList { adc } << false;
    QTest::newRow("ADC error and not valid")
        << 2 << 0x10 << 0x02 << 52464 << yes << QStringList { adc } << false;
    QTest::newRow("ADC error before the input check")
        << 1 << 0x10 << 0 << 100 << no << QStringList { adc } << false;
    QTest::newRow("not valid, taken")
        << 1 << 0 << 0x02 << 2633 << yes << QStringList { notValid(2633) } << true;
    QTest::newRow("not valid, declined")
        << 1 << 0 << 0x02 << 2633 << no << QStringList { notValid(2633) } << false;
    QTest::newRow("not valid at the output, taken")
        << 4 << 0 << 0x02 << 30000 << yes << QStringList { notValid(30000) } << true;
    // Taking a not-valid reading still sends it through the input check: 100 is outside the 1 mA
    // band, so a second box follows and the step is refused.
    QTest::newRow("not valid, taken, then the input check")
        << 1 << 0 << 0x02 << 100 << yes << QStringList { notValid(100), input } << false;
    // Neutral coefficients put the reading out of the module's range: expected, not asked.
    QTest::newRow("out of range") << 2 << 0 << 0x01 << 52464 << no << QStringList() << true;
    QTest::newRow("no flags") << 1 << 0 << 0 << 2633 << no << QStringList() << true;
}

void TestCalibrate::readingFlags()
{
    QFETCH(int, step);
    QFETCH(int, moduleFlags);
    QFETCH(int, dataFlags);
    QFETCH(int, reading);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, accepted);
    advanceTo(step);
    const QString shownTip = tip();
    const CalibReadings before = wizard->Coefs.Readings;
    module->poke(1024, quint16(moduleFlags));
    module->poke(1025, quint16(dataFlags));
    module->poke(1026, quint16(reading));
    // Queued for the one question that may come; in rows with no question it is never used.
    this->boxes->answers.append(platform::MsgResult(answer));
    click("btClose_Next");

    QCOMPARE(this->boxes->texts(), boxes);
    // The question's form is checked only where it is asked: a not-valid flag without the ADC
    // error flag.
    if (dataFlags & 0x02 && !(moduleFlags & 0x10)) {
        const platform::MessageBoxRequest &question = this->boxes->shown.at(0);
        QCOMPARE(question.buttons, platform::MsgButtons::YesNo);
        QCOMPARE(question.defaultButton, platform::MsgResult::No);
        QCOMPARE(question.owner, wizard.get());
    }
    QCOMPARE(module->transactions(), QStringList { "R1024x3" });
    // Indexed by step - 1: steps 1 to 4 fill R1, R20, O1 and O20.
    const quint16 *targets[] = { &wizard->Coefs.Readings.R1, &wizard->Coefs.Readings.R20,
                                 &wizard->Coefs.Readings.O1, &wizard->Coefs.Readings.O20 };
    const quint16 *beforeTargets[] = { &before.R1, &before.R20, &before.O1, &before.O20 };
    if (accepted) {
        QCOMPARE(int(wizard->Step), step + 1);
        QCOMPARE(int(*targets[step - 1]), reading);
    } else {
        // As on any failed reading: the same step, the reading as it was.
        QCOMPARE(int(wizard->Step), step);
        QCOMPARE(tip(), shownTip);
        // Compared with the snapshot taken before the click, since earlier steps may have filled
        // other readings.
        QCOMPARE(*targets[step - 1], *beforeTargets[step - 1]);
    }
}

void TestCalibrate::restoreModes_data()
{
    QTest::addColumn<int>("step"); // where the engineer leaves
    QTest::addColumn<bool>("restore"); // clicks "Вернуть режимы работы"
    QTest::newRow("finished, restored") << 6 << true;
    QTest::newRow("finished, closed") << 6 << false;
    QTest::newRow("aborted at 1, restored") << 1 << true;
    QTest::newRow("aborted at 5, restored") << 5 << true;
    QTest::newRow("aborted at 3, closed") << 3 << false;
}

void TestCalibrate::restoreModes()
{
    QFETCH(int, step);
    QFETCH(bool, restore);
    module->poke(272, 100);
    module->poke(273, 1);
    module->poke(274, 2);
    advanceTo(step);
    // advanceTo has passed "Начать", which set the integration time to 2000, so there is something
    // to restore.
    QCOMPARE(module->module().peek(272), std::optional<quint16>(2000));
    const QString before = QStringLiteral("время интегрирования 100 мс, вход «4 .. 20 мА», "
                                          "выход «выключен»");

    // The final page shows a restore button; on any other step the way out is Прервать, followed
    // by the abort notice.
    if (step == 6) {
        QVERIFY(button("btRestoreModes")->isVisible());
        QCOMPARE(button("btRestoreModes")->text(), QStringLiteral("Вернуть режимы работы"));
        if (restore) {
            click("btRestoreModes");
            QVERIFY(!button("btRestoreModes")->isEnabled());
            QVERIFY2(tip().endsWith(QStringLiteral("Режимы работы возвращены: %1.").arg(before)),
                     qPrintable(tip()));
        }
        click("btClose_Next");
        QVERIFY(boxes->shown.isEmpty());
    } else {
        // Ok answers the confirmation; Yes or No answers the notice, whose Yes is "Вернуть режимы
        // работы".
        boxes->answers << platform::MsgResult::Ok
                       << (restore ? platform::MsgResult::Yes : platform::MsgResult::No);
        click("btAbort");
        // Confirmation, notice and, after a restore, a third box reporting it.
        QCOMPARE(boxes->shown.size(), restore ? 3 : 2);
        const platform::MessageBoxRequest &notice = boxes->shown.at(1);
        QCOMPARE(notice.caption, QStringLiteral("Калибровка прервана"));
        QCOMPARE(notice.icon, platform::MsgIcon::Warning);
        QVERIFY2(notice.text.startsWith(
                     QStringLiteral("Калибровка прервана. Модуль теперь измеряет без калибровки:")),
                 qPrintable(notice.text));
        QVERIFY2(notice.text.endsWith(QStringLiteral("До калибровки было: %1.").arg(before)),
                 qPrintable(notice.text));
        QCOMPARE(notice.buttons, platform::MsgButtons::YesNo);
        QCOMPARE(notice.defaultButton, platform::MsgResult::No);
        QCOMPARE(notice.yesText, QStringLiteral("Вернуть режимы работы"));
        QCOMPARE(notice.noText, QStringLiteral("Закрыть"));
        if (restore)
            QCOMPARE(boxes->shown.at(2).text,
                     QStringLiteral("Режимы работы возвращены: %1.\n"
                                    "Модуль по-прежнему не откалиброван.")
                         .arg(before));
    }
    QVERIFY(!wizard->isVisible());
    // Exactly the remembered parameters, with the restart they need, and only on the click.
    if (restore) {
        // A restore is one write of the three remembered registers and one W1911x1, with one 3000
        // wait; not restoring sends nothing.
        QCOMPARE(module->transactions(), (QStringList { "W272x3", "W1911x1" }));
        QCOMPARE(written(0), (Words { 100, 1, 2 }));
        QCOMPARE(module->sleeps, QList<unsigned> { 3000 });
    } else {
        QVERIFY(module->transactions().isEmpty());
    }
}

void TestCalibrate::restoreModesFailedIsOfferedAgain()
{
    advanceTo(2);
    // The module stops answering, so the restore write fails.
    module->command("silence on");
    // Ok confirms the abort, Yes asks for the restore, Ok dismisses its failure, No declines the
    // notice offered again.
    boxes->answers << platform::MsgResult::Ok << platform::MsgResult::Yes << platform::MsgResult::Ok
                   << platform::MsgResult::No;
    click("btAbort");

    QCOMPARE(boxes->shown.size(), 4);
    QCOMPARE(boxes->shown.at(2).text,
             QStringLiteral("Записать параметры модуля не удалось!\nПричина: Нет ответа!\n"
                            "Порт COM1, 19200 бод, Even, адрес 1."));
    // After the failure the same notice comes back, so the engineer can try again or leave.
    QCOMPARE(boxes->shown.at(3).text, boxes->shown.at(1).text);
    // W272x3 is sent three times: each try of the failed restore writes the same three registers.
    QCOMPARE(module->transactions(), (QStringList { "W272x3", "W272x3", "W272x3" }));
    QVERIFY(!wizard->isVisible());
}

void TestCalibrate::startFailedBeforeAnyWriteNeedsNoNotice()
{
    module->command("silence on");
    // The first identity read, R257x1, fails three times and the start gives up before any write.
    click("btStart_Prev");
    QCOMPARE(boxes->texts(), QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    QCOMPARE(module->transactions(), (QStringList { "R257x1", "R257x1", "R257x1" }));

    // Nothing was written: closing asks, as after any failed start, and says no more.
    boxes->shown.clear();
    boxes->answers.append(platform::MsgResult::Ok);
    click("btClose_Next");
    QCOMPARE(boxes->texts(),
             QStringList { "Вы действительно хотите прервать процесс калибровки?" });
    QVERIFY(!wizard->isVisible());
}

void TestCalibrate::retriedStartKeepsTheModesOfBefore()
{
    module->poke(272, 100);
    module->poke(273, 1);
    module->poke(274, 2);
    // The link drops at the wait before the coefficients, after 256 has been cleared.
    bool dropped = false;
    // Records each wait and moves the module clock on, as the fixture does, and silences the
    // module at the first wait only: exchange sets dropped to true and returns its old value.
    platform::SetSleepHook([this, &dropped](unsigned ms) {
        module->sleeps.append(ms);
        module->module().advance(ms);
        if (!std::exchange(dropped, true))
            module->command("silence on");
    });
    click("btStart_Prev");
    QCOMPARE(boxes->texts(), QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    QCOMPARE(int(wizard->Step), 0);
    // The first write got through before the link dropped, so register 256 reads 0xFFFF.
    QCOMPARE(module->module().peek(256), std::optional<quint16>(0xFFFF));

    // The retry writes from the start; what was read before the first write stays the way back.
    module->command("silence off");
    // Register 272 is set to 2000, the value the start writes, so restoring from a fresh read
    // would give 2000 instead of 100.
    module->poke(272, 2000);
    module->clear();
    boxes->shown.clear();
    click("btStart_Prev");
    // The retry goes straight to the writes without reading the identity and parameters again.
    QCOMPARE(module->transactions(),
             (QStringList { "W256x1", "W1912x1", "W8x8", "W272x3", "W1911x1" }));
    boxes->answers << platform::MsgResult::Ok << platform::MsgResult::Yes;
    click("btAbort");
    // mid(5) skips the five start writes; the restore writes 100, 1 and 2 as read on the first
    // try.
    QCOMPARE(module->transactions().mid(5), (QStringList { "W272x3", "W1911x1" }));
    QCOMPARE(written(5), (Words { 100, 1, 2 }));
}

void TestCalibrate::backFromThreeReMeasuresR20Only()
{
    advanceTo(3, { 2700, 52000 });
    // Назад goes back a step without any traffic; the readings already taken stay.
    click("btStart_Prev");
    QCOMPARE(int(wizard->Step), 2);
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Калибровка - шаг 2 из 5"));
    QCOMPARE(tip(), QStringLiteral("Подайте на вход 20 мА"));
    QVERIFY(module->transactions().isEmpty());
    click("btStart_Prev");
    QCOMPARE(int(wizard->Step), 1);
    QVERIFY(button("btStart_Prev")->isHidden());
    QVERIFY(module->transactions().isEmpty());
    QVERIFY(module->sleeps.isEmpty());

    // At step 1 both input readings are taken again: 2640 and 50000, both inside their bands.
    module->poke(1026, 2640);
    click("btClose_Next");
    module->poke(1026, 50000);
    click("btClose_Next");
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    QCOMPARE(int(wizard->Step), 3);
    QCOMPARE(wizard->Coefs.Readings.R1, quint16(2640));
    QCOMPARE(wizard->Coefs.Readings.R20, quint16(50000));

    // Once more only from 3 to 2: R1 keeps the value of its last reading.
    module->clear();
    // From step 3 back to 2 and forward again reads R20 only; R1 keeps 2640.
    click("btStart_Prev");
    module->poke(1026, 51000);
    click("btClose_Next");
    QCOMPARE(module->transactions(), QStringList { "R1024x3" });
    QCOMPARE(wizard->Coefs.Readings.R1, quint16(2640));
    QCOMPARE(wizard->Coefs.Readings.R20, quint16(51000));
}

void TestCalibrate::closing_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("answer"); // platform::MsgResult when asked
    QTest::addColumn<bool>("closes");
    const int ok = int(platform::MsgResult::Ok);
    const int cancel = int(platform::MsgResult::Cancel);
    // On the welcome page before "Начать" and on the final page, Закрыть closes without asking; on
    // steps 1 to 5 Прервать asks.
    QTest::newRow("0, Закрыть") << 0 << "btClose_Next" << false << ok << true;
    QTest::newRow("1, Прервать, Cancel") << 1 << "btAbort" << true << cancel << false;
    QTest::newRow("1, Прервать, OK") << 1 << "btAbort" << true << ok << true;
    QTest::newRow("3, Прервать, Cancel") << 3 << "btAbort" << true << cancel << false;
    QTest::newRow("5, Прервать, OK") << 5 << "btAbort" << true << ok << true;
    QTest::newRow("6, Закрыть") << 6 << "btClose_Next" << false << ok << true;
    // An empty button stands for closing the window itself, which asks like Прервать.
    QTest::newRow("2, window closed, Cancel") << 2 << "" << true << cancel << false;
}

void TestCalibrate::closing()
{
    QFETCH(int, step);
    QFETCH(QString, button);
    QFETCH(bool, asks);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    // step 0 is the welcome page, reached without advanceTo.
    if (step > 0)
        advanceTo(step);
    boxes->answers.append(platform::MsgResult(answer));
    if (button.isEmpty())
        wizard->close();
    else
        click(qPrintable(button));

    // A confirmed abort is followed by the notice of what the module was left with.
    QCOMPARE(boxes->shown.size(), asks ? (closes ? 2 : 1) : 0);
    if (asks) {
        const platform::MessageBoxRequest &question = boxes->shown.at(0);
        QCOMPARE(question.text,
                 QStringLiteral("Вы действительно хотите прервать процесс калибровки?"));
        QCOMPARE(question.caption, QStringLiteral("Внимание!"));
        QCOMPARE(question.icon, platform::MsgIcon::Warning);
        QCOMPARE(question.buttons, platform::MsgButtons::OkCancel);
        QCOMPARE(question.defaultButton, platform::MsgResult::Cancel);
        QCOMPARE(question.owner, wizard.get());
    }
    QCOMPARE(wizard->isVisible(), !closes);
    // Leaving, or staying after Cancel, leaves Step as it was.
    QCOMPARE(int(wizard->Step), step);
    // Leaving writes nothing more.
    QVERIFY(module->transactions().isEmpty());
}

void TestCalibrate::enterAndEscapeDoNothing()
{
    advanceTo(2);
    button("btClose_Next")->setFocus();
    // Return to the wizard, Enter to the focused button and Escape to the wizard: none moves or
    // closes it.
    QTest::keyClick(wizard.get(), Qt::Key_Return);
    QTest::keyClick(button("btClose_Next"), Qt::Key_Enter);
    QTest::keyClick(wizard.get(), Qt::Key_Escape);
    QVERIFY(wizard->isVisible());
    QCOMPARE(int(wizard->Step), 2);
    QVERIFY(boxes->shown.isEmpty());
    QVERIFY(module->transactions().isEmpty());
}

void TestCalibrate::failedStartReturnsToWelcomeStillInProgress()
{
    module->command("silence on");
    click("btStart_Prev");

    QCOMPARE(boxes->texts(), QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    QCOMPARE(module->transactions(), (QStringList { "R257x1", "R257x1", "R257x1" }));
    // After a failed start the wizard is back on the welcome page but InProgress is true, so
    // Закрыть now asks first.
    QCOMPARE(int(wizard->Step), 0);
    QVERIFY(wizard->InProgress);
    QCOMPARE(wizard->windowTitle(), QStringLiteral("Калибровка"));
    QCOMPARE(button("btStart_Prev")->text(), QStringLiteral("Начать"));
    QCOMPARE(button("btClose_Next")->text(), QStringLiteral("Закрыть"));

    // Now "Закрыть" asks.
    boxes->shown.clear();
    // Cancel keeps the wizard open.
    boxes->answers.append(platform::MsgResult::Cancel);
    click("btClose_Next");
    QCOMPARE(boxes->shown.size(), 1);
    QVERIFY(wizard->isVisible());

    // And "Начать" again begins the calibration from its first write.
    module->command("clear");
    module->clear();
    boxes->shown.clear();
    click("btStart_Prev");
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    // So soon after the failed tries a late reply may still come: each read of one register
    // counts when two answers agree; the read of three takes its first.
    QCOMPARE(module->transactions(),
             (QStringList { "R257x1",  "R257x1", "R258x1", "R258x1", "R259x1", "R259x1",
                            "R0x1",    "R0x1",   "R3x1",   "R3x1",   "R1x1",   "R1x1",
                            "R2x1",    "R2x1",   "R256x1", "R256x1", "R272x3", "W256x1",
                            "W1912x1", "W8x8",   "W272x3", "W1911x1" }));
    QCOMPARE(int(wizard->Step), 1);
}

void TestCalibrate::failedReadingRetriedBySameButton()
{
    // Silence at step 3: the reading fails with the no-answer box and the step stays.
    advanceTo(3);
    module->command("silence on");
    click("btClose_Next");
    QCOMPARE(boxes->texts(), QStringList { "Нет ответа!\nПорт COM1, 19200 бод, Even, адрес 1." });
    QCOMPARE(int(wizard->Step), 3);
    QCOMPARE(tip(), QStringLiteral("Установите на выходе 1 мА"));

    module->command("silence off");
    module->poke(1026, 2700);
    // The same Далее tries the reading again once the module answers.
    click("btClose_Next");
    QCOMPARE(int(wizard->Step), 4);
    QCOMPARE(wizard->Coefs.Readings.O1, quint16(2700));
}

void TestCalibrate::reportSavedWithItsJournalLine()
{
    // Each call moves one step further, so the save button is checked on steps 1 to 5 in turn.
    for (int step = 1; step <= 5; ++step) {
        advanceTo(step);
        QVERIFY(button("btSaveReport")->isHidden());
    }
    advanceTo(6);
    QVERIFY(button("btSaveReport")->isVisible());
    QCOMPARE(button("btSaveReport")->text(), QStringLiteral("Сохранить протокол…"));
    wizard->findChild<QLineEdit *>("edOperator")->setText(QStringLiteral("Петрова А. С."));
    wizard->findChild<QLineEdit *>("edReference")
        ->setText(QStringLiteral("Калибратор тока, зав. № 0417"));

    QTemporaryDir folder;
    QString answer = folder.filePath(QStringLiteral("first.pdf"));
    QList<platform::SaveFileRequest> asked;
    // The hook records each request and returns answer by reference, so the second save gets
    // second.pdf.
    platform::SetSaveFileHook([&](const platform::SaveFileRequest &request) {
        asked.append(request);
        return std::optional(answer);
    });
    click("btSaveReport");

    QCOMPARE(asked.size(), 1);
    // The proposed name is made of the module's registration number and today's date from the
    // hook.
    QVERIFY2(asked[0].proposedPath.endsWith(QStringLiteral("calibration_A280_2026-12-06.pdf")),
             qPrintable(asked[0].proposedPath));
    // The identity was read at "Начать": the report asks nothing of the module.
    QVERIFY(module->transactions().isEmpty());
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown[0].icon, platform::MsgIcon::Information);
    // The journal is written beside the report, in the folder the engineer picked.
    const QString journalPath = folder.filePath(QStringLiteral("calibration-journal.csv"));
    QVERIFY2(boxes->shown[0].text.contains(QDir::toNativeSeparators(journalPath)),
             qPrintable(boxes->shown[0].text));

    QFile pdf(answer);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The file starts with the PDF signature and is larger than 1000 bytes, so it is a rendered
    // report.
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 1000);

    // A second report of the same calibration is one calibration still: no second line.
    answer = folder.filePath(QStringLiteral("second.pdf"));
    click("btSaveReport");
    QVERIFY(QFile::exists(answer));
    QCOMPARE(boxes->shown.size(), 2);
    QVERIFY2(boxes->shown[1].text.endsWith(
                 QStringLiteral("(строка этой калибровки в журнале уже есть)")),
             qPrintable(boxes->shown[1].text));
    QFile journal(journalPath);
    QVERIFY(journal.open(QIODevice::ReadOnly));
    QByteArray bytes = journal.readAll();
    // The recorder's dialect: UTF-8 with a byte order mark, ";", a decimal comma.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    bytes.remove(0, 3);
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    // A header line, one calibration line, and an empty string after the final newline.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], QString());
    const QStringList header = lines[0].split(u';');
    const QStringList fields = lines[1].split(u';');
    QCOMPARE(fields.size(), header.size());
    // Maps each header to its field, so the checks below do not depend on the column order.
    QMap<QString, QString> value;
    for (qsizetype i = 0; i < header.size(); ++i)
        value.insert(header[i], fields[i]);
    QCOMPARE(value["Время"], QStringLiteral("2026-12-06T14:05:09"));
    QCOMPARE(value["Тип модуля"], QStringLiteral("VK (7)280"));
    QCOMPARE(value["Рег. номер"], QStringLiteral("A280"));
    QCOMPARE(value["Версия ПО"], QStringLiteral("01.02"));
    QCOMPARE(value["Дата изготовления"], QStringLiteral("15.03.24"));
    QCOMPARE(value["Порт"], QStringLiteral("COM1"));
    QCOMPARE(value["Скорость, бод"], QStringLiteral("19200"));
    QCOMPARE(value["Чётность"], QStringLiteral("Even"));
    QCOMPARE(value["Адрес"], QStringLiteral("1"));
    QCOMPARE(value["R1, отсч."], QStringLiteral("2633"));
    QCOMPARE(value["R20, отсч."], QStringLiteral("52464"));
    QCOMPARE(value["O1, отсч."], QStringLiteral("2633"));
    QCOMPARE(value["O20, отсч."], QStringLiteral("52464"));
    // The decimal comma shows in the gain and offset.
    QCOMPARE(value["Усиление входа"], QStringLiteral("0,381289"));
    QCOMPARE(value["Смещение входа"], QStringLiteral("-3,933295"));
    QCOMPARE(value["Регистры 8..15"],
             QStringLiteral("0x0000 0x619B 0xFFFC 0x1115 0x0002 0x9F67 0x000A 0x50D7"));
    QCOMPARE(value["Калибровку выполнил"], QStringLiteral("Петрова А. С."));
    QCOMPARE(value["Эталонный прибор"], QStringLiteral("Калибратор тока, зав. № 0417"));
    QCOMPARE(value["Версия VK280_View"], QStringLiteral("9.8.7.6"));
}

void TestCalibrate::reportSavedWithTheLinkDown()
{
    advanceTo(6);
    // The module is silenced on the final page; the report uses what "Начать" read and what the
    // steps measured.
    module->command("silence on");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    platform::SetSaveFileHook(
        [&](const platform::SaveFileRequest &) { return std::optional(path); });
    click("btSaveReport");

    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown[0].icon, platform::MsgIcon::Information);
    QVERIFY(module->transactions().isEmpty());
    QVERIFY(QFileInfo(path).size() > 1000);
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("calibration-journal.csv"))));
}

void TestCalibrate::signersRememberedInTheSettings_data()
{
    // The tool's settings file: "own", or a link to a file holding `content`.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // Whether the names are kept; where they are not, the report is saved all the same.
    QTest::addColumn<bool>("kept");
    const QByteArray settings("[Port]\r\nName=COM7\r\n");
    QTest::newRow("own file") << "own" << settings << true;
    QTest::newRow("link to a settings file") << "link" << settings << true;
    QTest::newRow("link to a script") << "link" << QByteArray("#!/bin/sh\nexec minicom\n") << false;
}

void TestCalibrate::signersRememberedInTheSettings()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, kept);
    QTemporaryDir folder;
    // "own" writes the settings file itself; "link" writes a separate target and makes the
    // settings file a symbolic link to it.
    const QString target
        = file == u"own" ? exe->settingsFile() : folder.filePath(QStringLiteral("target"));
    {
        QFile out(target);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    if (file == u"link")
        QVERIFY(QFile::link(target, exe->settingsFile()));
    // A fresh wizard, made after the settings file is in place.
    wizard = std::make_unique<TfrmCalibrate>(nullptr, true);
    wizard->show();
    advanceTo(6);
    auto *name = wizard->findChild<QLineEdit *>("edOperator");
    auto *reference = wizard->findChild<QLineEdit *>("edReference");
    QVERIFY(name->isVisible() && reference->isVisible());
    QCOMPARE(name->text(), QString());
    name->setText(QStringLiteral("Петрова А. С."));
    reference->setText(QStringLiteral("Калибратор тока, зав. № 0417"));
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    platform::SetSaveFileHook(
        [&](const platform::SaveFileRequest &) { return std::optional(path); });
    click("btSaveReport");
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown[0].icon, platform::MsgIcon::Information);
    QVERIFY(QFileInfo(path).size() > 1000);
    // Where the names could not be kept, the success box adds why; the report is saved either way.
    QCOMPARE(boxes->texts()[0].contains(QStringLiteral("Оператор и эталон не запомнены: ")
                                        + QStringLiteral("Не удалось записать файл ")
                                        + exe->settingsFile()),
             !kept);

    // The next calibration at this desk offers them again; the other settings stay.
    wizard = std::make_unique<TfrmCalibrate>(nullptr, true);
    QCOMPARE(wizard->findChild<QLineEdit *>("edOperator")->text(),
             kept ? QStringLiteral("Петрова А. С.") : QString());
    QCOMPARE(wizard->findChild<QLineEdit *>("edReference")->text(),
             kept ? QStringLiteral("Калибратор тока, зав. № 0417") : QString());
    // Saving keeps the link as a link.
    QCOMPARE(QFileInfo(exe->settingsFile()).isSymLink(), file == u"link");
    QFile read(target);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray after = read.readAll();
    // Kept names are added after the old content; the script stays byte for byte.
    if (kept)
        QVERIFY(after.startsWith(content));
    else
        QCOMPARE(after, content);
}

void TestCalibrate::reportCancelledOrUnwritable_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled") << true;
    QTest::newRow("folder missing") << false;
}

void TestCalibrate::reportRefusedBesideAnotherJournal_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::newRow("comma-separated") << QByteArray("date,type,registration\n2026-01-01,x,A1\n");
    // The right header, but with no byte order mark in front.
    QTest::newRow("without byte order mark") << (JournalHeader().toUtf8() + '\n');
}

void TestCalibrate::reportRefusedBesideAnotherJournal()
{
    QFETCH(QByteArray, journal);
    advanceTo(6);
    QTemporaryDir folder;
    const QString journalPath = folder.filePath(QStringLiteral("calibration-journal.csv"));
    {
        QFile file(journalPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journal);
    }
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    platform::SetSaveFileHook(
        [&](const platform::SaveFileRequest &) { return std::optional(path); });
    // Saving finds a file of that name that is not a calibration journal and refuses the whole
    // save.
    click("btSaveReport");

    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown[0].icon, platform::MsgIcon::Error);
    QVERIFY2(boxes->shown[0].text.contains(QStringLiteral("не является журналом калибровок")),
             qPrintable(boxes->shown[0].text));
    // Nothing is written: neither the report nor a line the journal could not hold.
    QVERIFY(!QFile::exists(path));
    QFile file(journalPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The foreign journal is left byte for byte.
    QCOMPARE(file.readAll(), journal);
}

void TestCalibrate::reportCancelledOrUnwritable()
{
    QFETCH(bool, cancel);
    advanceTo(6);
    QTemporaryDir folder;
    // The subfolder does not exist, so writing there fails.
    const QString path = folder.filePath(QStringLiteral("missing/report.pdf"));
    platform::SetSaveFileHook([&](const platform::SaveFileRequest &) {
        return cancel ? std::nullopt : std::optional(path);
    });
    click("btSaveReport");

    if (cancel) {
        // Cancelling the file dialog is silent.
        QVERIFY(boxes->shown.isEmpty());
    } else {
        QCOMPARE(boxes->shown.size(), 1);
        QCOMPARE(boxes->shown[0].icon, platform::MsgIcon::Error);
        // The reason in the tool's words, not the system's.
        QCOMPARE(
            boxes->shown[0].text,
            QStringLiteral("Не удалось записать файл %1: нет такого файла или папки.").arg(path));
    }
    // Either way nothing is written in the folder, not even the journal, and the wizard stays on
    // the final page.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(int(wizard->Step), 6);
}

void TestCalibrate::menuRefusesWithoutPassword_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::newRow("wrong") << std::optional<QString>(QStringLiteral("Cal-6"));
    QTest::newRow("empty") << std::optional<QString>(QString());
    QTest::newRow("Cancel") << std::optional<QString>();
}

void TestCalibrate::menuRefusesWithoutPassword()
{
    QFETCH(std::optional<QString>, typed);
    // The menu makes its own wizard, reachable through frmCalibrate, so the case's own wizard is
    // released first.
    wizard.reset();
    TempExecutable exe;
    TfrmMain window;
    TPollPanel *poll = window.pollPanel();
    poll->chbPoll()->setChecked(true);
    QList<bool> pollingWhileAsked;
    // Records whether polling was running while the password was asked, then answers with the
    // row's input; nullopt stands for Cancel.
    platform::SetInputBoxHook([&](const platform::InputBoxRequest &) {
        pollingWhileAsked.append(poll->tmPoll.enabled());
        return typed;
    });
    module->clear();
    boxes->shown.clear();
    window.findChild<QAction *>(QStringLiteral("miCalib"))->trigger();

    // Polling is stopped while the password is asked and running again after the refusal.
    QCOMPARE(pollingWhileAsked, QList<bool> { false });
    QCOMPARE(boxes->texts(), QStringList { "Неправильный пароль!" });
    // A wrong, empty or cancelled password makes no wizard and sends nothing.
    QVERIFY(!frmCalibrate);
    QVERIFY(poll->tmPoll.enabled());
    QVERIFY(module->transactions().isEmpty());
}

void TestCalibrate::menuRunsTheWizardWithTimersSuspended_data()
{
    QTest::addColumn<bool>("begin");
    QTest::addColumn<QStringList>("afterwards");
    QTest::newRow("closed on the welcome page") << false << QStringList();
    // "Начать" changed the operating parameters: the panel reads what is in force.
    QTest::newRow("aborted after Начать") << true << QStringList { "R272x3" };
}

void TestCalibrate::menuRunsTheWizardWithTimersSuspended()
{
    QFETCH(bool, begin);
    QFETCH(QStringList, afterwards);
    wizard.reset();
    TempExecutable exe;
    TfrmMain window;
    TPollPanel *poll = window.pollPanel();
    poll->cbUseHotlink()->setChecked(true);
    poll->chbPoll()->setChecked(false);
    // With the link timer running, the test can check that the wizard stops it and the end starts
    // it again.
    window.ResumeTimers();
    QVERIFY(poll->tmLink.enabled());
    platform::SetInputBoxHook(
        [](const platform::InputBoxRequest &) { return std::optional(TestCalibrationPassword); });
    module->clear();
    boxes->shown.clear();

    QStringList seen;
    // The menu runs the wizard modally, so the action's trigger returns only after the wizard
    // closes; this step reschedules itself until the wizard shows, then presses its buttons from
    // inside that loop.
    std::function<void()> step = [&] {
        if (!frmCalibrate || !frmCalibrate->isVisible()) {
            QTimer::singleShot(0, step);
            return;
        }
        seen.append(
            QStringLiteral("wizard %1 %2").arg(poll->tmPoll.enabled()).arg(poll->tmLink.enabled()));
        if (begin) {
            frmCalibrate->findChild<QPushButton *>("btStart_Prev")->click();
            // Queued before Прервать so its confirmation is answered Ok.
            boxes->answers.append(platform::MsgResult::Ok);
            frmCalibrate->findChild<QPushButton *>("btAbort")->click();
        } else {
            frmCalibrate->findChild<QPushButton *>("btClose_Next")->click();
        }
    };
    QTimer::singleShot(0, step);
    window.findChild<QAction *>(QStringLiteral("miCalib"))->trigger();

    // While the wizard runs both timers are off; seen holds one entry, since step stops
    // rescheduling once it has acted.
    QCOMPARE(seen, QStringList { "wizard 0 0" });
    QVERIFY(!frmCalibrate);
    QVERIFY(poll->tmLink.enabled());
    QVERIFY(!poll->tmPoll.enabled());
    const QStringList sent = module->transactions();
    // After "Начать" the first 14 entries are the start's 9 reads and 5 writes; what follows is
    // the panel reading the three registers from 272 again.
    QCOMPARE(sent.mid(begin ? 14 : 0), afterwards);
    if (begin) {
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("edIntegTime"))->text(),
                 QStringLiteral("2000"));
    }
}

void TestCalibrate::checkButtonsOpenTheCheck_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<QString>("title");
    QTest::newRow("welcome: as found") << 0 << "btCheckAsFound"
                                       << "btCheckAsLeft"
                                       << "Проверка точности до калибровки";
    QTest::newRow("final: as left") << 6 << "btCheckAsLeft"
                                    << "btCheckAsFound"
                                    << "Проверка точности после калибровки";
}

void TestCalibrate::checkButtonsOpenTheCheck()
{
    QFETCH(int, step);
    QFETCH(QString, shown);
    QFETCH(QString, hidden);
    QFETCH(QString, title);
    if (step > 0)
        advanceTo(step);
    QVERIFY(button(qPrintable(shown))->isVisible());
    QVERIFY(button(qPrintable(hidden))->isHidden());
    QString opened;
    // Takes the modal check window, reads its title and closes it unfinished.
    QTimer::singleShot(0, [&] {
        if (auto *check = qobject_cast<TAccuracyCheck *>(QApplication::activeModalWidget())) {
            opened = check->windowTitle();
            check->close();
        }
    });
    click(qPrintable(shown));
    QCOMPARE(opened, title);
    // A check left unfinished changes nothing in the wizard.
    QCOMPARE(int(wizard->Step), step);
    // An unfinished check leaves the checks label empty.
    QVERIFY(wizard->findChild<QLabel *>("lbChecks")->text().isEmpty());
    QVERIFY(boxes->shown.isEmpty());
    // The check writes nothing to the module.
    for (const QString &t : module->transactions())
        QVERIFY2(!t.startsWith(u'W'), qPrintable(t));
}

void TestCalibrate::reportCarriesTheChecks_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::newRow("none") << false << false;
    QTest::newRow("before only") << true << false;
    QTest::newRow("after only") << false << true;
    QTest::newRow("both") << true << true;
}

void TestCalibrate::reportCarriesTheChecks()
{
    QFETCH(bool, before);
    QFETCH(bool, after);
    // Built directly, without the wizard: checkOf(false) fills the check before calibration,
    // checkOf(true) the check after.
    CalibrationReport report;
    if (before)
        report.asFound = checkOf(false);
    if (after)
        report.asLeft = checkOf(true);
    const QString html = CalibrationReportHtml(report);
    QCOMPARE(html.contains(QStringLiteral("Проверка точности до калибровки")), before);
    QCOMPARE(html.contains(QStringLiteral("Проверка точности после калибровки")), after);
    QCOMPARE(html.contains(QStringLiteral("Итог: не годен")), before);
    QCOMPARE(html.contains(QStringLiteral("Итог: годен")), after);
    // The certificate's own tables stay, and the signature line comes last.
    QVERIFY(html.contains(QStringLiteral("Коэффициенты (регистры 8..15)")));
    // The last check section comes before the signature line.
    QVERIFY(html.lastIndexOf(QStringLiteral("Проверка точности"))
            < html.indexOf(QStringLiteral("Калибровку выполнил")));
}

void TestCalibrate::calibrationRecordedOnceAtTheEnd_data()
{
    QTest::addColumn<bool>("historyFails");
    QTest::newRow("history keeps it") << false;
    QTest::newRow("history fails") << true;
}

void TestCalibrate::calibrationRecordedOnceAtTheEnd()
{
    QFETCH(bool, historyFails);
    advanceTo(6);
    // Nothing is recorded before the wizard closes: the signers and the check after it belong
    // to the record.
    QVERIFY(recorded.isEmpty());
    wizard->findChild<QLineEdit *>("edOperator")->setText(QStringLiteral("Петрова А. С."));
    wizard->findChild<QLineEdit *>("edReference")->setText(QStringLiteral("Калибратор № 0417"));
    // The failing sink still records the event before it throws, so the event is counted either
    // way.
    if (historyFails)
        SetRecordSink([this](const RecordEvent &e) {
            recorded.append(e);
            throw Exception(QStringLiteral("диск заполнен"));
        });
    // Закрыть pressed twice on the final page: still one event.
    click("btClose_Next");
    click("btClose_Next");

    QVERIFY(!wizard->isVisible());
    QCOMPARE(recorded.size(), 1);
    const RecordEvent &e = recorded[0];
    QCOMPARE(e.kind, EventKind::Calibration);
    QCOMPARE(e.module.registration(), QStringLiteral("A280"));
    // The time of the now hook, in UTC.
    QCOMPARE(e.at, QDateTime(QDate(2026, 12, 6), QTime(14, 5, 9)).toUTC());
    QCOMPARE(e.operatorName, QStringLiteral("Петрова А. С."));
    QCOMPARE(e.instrument, QStringLiteral("Калибратор № 0417"));
    // No checks were run, so there is no verdict and no check entries in the payload.
    QCOMPARE(e.verdict, QString());
    const QJsonObject readings = e.payload.value(QStringLiteral("readings")).toObject();
    QCOMPARE(readings.value(QStringLiteral("R1")).toInt(), 2633);
    QCOMPARE(readings.value(QStringLiteral("R20")).toInt(), 52464);
    QCOMPARE(readings.value(QStringLiteral("O1")).toInt(), 2633);
    QCOMPARE(readings.value(QStringLiteral("O20")).toInt(), 52464);
    Words words;
    for (const QJsonValue &word : e.payload.value(QStringLiteral("words")).toArray())
        words.append(quint16(word.toInt()));
    QCOMPARE(words, (Words { 0x0000, 0x619B, 0xFFFC, 0x1115, 0x0002, 0x9F67, 0x000A, 0x50D7 }));
    QCOMPARE(e.payload.value(QStringLiteral("calibrated")).toString(),
             QStringLiteral("2026-12-06"));
    QVERIFY(!e.payload.contains(QStringLiteral("asFound")));
    QVERIFY(!e.payload.contains(QStringLiteral("asLeft")));
    // A history that cannot keep the event says so; the calibration is not undone by it.
    QCOMPARE(boxes->shown.size(), historyFails ? 1 : 0);
    if (historyFails)
        QVERIFY2(boxes->texts().join(u'|').contains(QStringLiteral("диск заполнен")),
                 qPrintable(boxes->texts().join(u'|')));
    QVERIFY(module->transactions().isEmpty());
}

QTEST_MAIN(TestCalibrate)
#include "tst_calibrate.moc"
