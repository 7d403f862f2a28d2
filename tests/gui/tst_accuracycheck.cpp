// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/moduleimage.h"
#include "platform/filedialog.h"
#include "records/recordsink.h"
#include "service/accuracycheck.h"
#include "service/frmcalibrate.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// The accuracy check against the in-process module: the points it asks for, what it reads and
// waits, the verdicts, the record it leaves, and that it writes nothing to the module.
class TestAccuracyCheck : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void verdictAgainstTheInputError_data();
    void verdictAgainstTheInputError();
    void typedReferenceAndOutputAreUsed();
    void adcErrorStopsThePoint();
    void pointsFollowTheModuleMode_data();
    void pointsFollowTheModuleMode();
    void fieldsAreRememberedAndChecked();
    void protocolSavedFromMemory();
    void failsAsFoundPassesAfterCalibration();

private:
    // Looks in the check the wizard opened while driven is set, and otherwise in the test's own
    // dialog. This lets click, cell and runAllPoints serve both.
    template<typename T> T *child(const char *name)
    {
        return (driven ? driven : dialog.get())->findChild<T *>(name);
    }
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    // Feeds each point the dialog asks for and measures it.
    void runAllPoints();
    // The item must exist, so row and column must lie within the points already measured.
    QString cell(int row, int column)
    {
        return child<QTableWidget>("sgPoints")->item(row, column)->text();
    }

    // Held through pointers so that init builds each one fresh for every test, and cleanup drops
    // them in reverse: dialog, hooks, boxes, module, then executable.
    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TAccuracyCheck> dialog;
    // A check the calibration wizard opened, while the test drives it.
    TAccuracyCheck *driven = nullptr;
    // Every record the sink receives during one test. init clears it.
    QList<RecordEvent> recorded;
};

void TestAccuracyCheck::init()
{
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    // Register 272 gets 100, the integration time behind the 100 ms waits checked later. Register
    // 273 gets 1, the mode whose points run from 4 to 20 mA.
    module->poke(1, 0x0800 + 5);
    module->poke(272, 100);
    module->poke(273, 1);
    // The module image also holds mode 1, so the dialog opens with the points 4; 8; 12; 16; 20,
    // which pointsFollowTheModuleMode checks before Start.
    ModuleImage.inputMode = 1;
    recorded.clear();
    // The sink captures this. cleanup resets it before the members go.
    SetRecordSink([this](const RecordEvent &e) { recorded.append(e); });
    dialog = std::make_unique<TAccuracyCheck>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

void TestAccuracyCheck::cleanup()
{
    dialog.reset();
    SetRecordSink({});
    platform::SetSaveFileHook({});
    boxes.reset();
    module.reset();
    exe.reset();
}

// Runs while the point group stays enabled. The requested current is the prompt's fourth
// space-separated word: in "Подайте на вход 12 мА", section 3 is "12", and that current is set as
// the module's input before Measure.
void TestAccuracyCheck::runAllPoints()
{
    while (child<QGroupBox>("gbPoint")->isEnabled()) {
        const QString prompt = child<QLabel>("lbPrompt")->text();
        QVERIFY(prompt.startsWith(QStringLiteral("Подайте на вход ")));
        const double ma = prompt.section(u' ', 3, 3).toDouble();
        module->module().setInputCurrent(ma);
        click("btMeasure");
        QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join(u'|')));
    }
}

// Each row sets the input gain and offset, then expects a verdict and the largest deviation in µA
// within 2 µA. For gain 1.005 the error grows with the current: at 20 mA it is 0.005 × 20 mA = 100
// µA, past the 16 µA limit. An offset of 0.012 mA gives 12 µA, inside it.
void TestAccuracyCheck::verdictAgainstTheInputError_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("offsetMa");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<double>("largestUa");
    // The tolerance is 0.1 % of the 16 mA span: 16 µA. The module's own resolution moves a
    // reading by a microampere or so.
    QTest::newRow("ideal input") << 1.0 << 0.0 << "PASS" << 0.0;
    QTest::newRow("offset within") << 1.0 << 0.012 << "PASS" << 12.0;
    QTest::newRow("offset beyond") << 1.0 << -0.020 << "FAIL" << -20.0;
    QTest::newRow("gain error") << 1.005 << 0.0 << "FAIL" << 100.0;
}

void TestAccuracyCheck::verdictAgainstTheInputError()
{
    QFETCH(double, gain);
    QFETCH(double, offsetMa);
    QFETCH(QString, verdict);
    QFETCH(double, largestUa);
    module->module().setInputError({ gain, offsetMa, 0.0 });
    // A tolerance of "0,1" with unit index 0 gives the 16 µA limit the rows rely on.
    child<QLineEdit>("edTolerance")->setText(QStringLiteral("0,1"));
    child<QComboBox>("cbToleranceUnit")->setCurrentIndex(0);
    // Transactions are cleared before Start and sleeps only after it. The sleep list therefore
    // holds just the point reads, and the R1024x3 filter keeps Start's own reads out of the read
    // count.
    module->clear();
    click("btStart");
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join(u'|')));
    module->sleeps.clear();
    runAllPoints();

    QVERIFY(dialog->result());
    const CheckResult &result = *dialog->result();
    QCOMPARE(result.points.size(), 5);
    QCOMPARE(result.passed(), verdict == QLatin1String("PASS"));
    QCOMPARE(child<QTableWidget>("sgPoints")->rowCount(), 5);
    QCOMPARE(cell(0, 0), QStringLiteral("4"));
    QCOMPARE(cell(4, 0), QStringLiteral("20"));
    const CheckPoint largest = *result.largestDeviation();
    QVERIFY2(qAbs(largest.deviationUa - largestUa) <= 2,
             qPrintable(QString::number(largest.deviationUa)));
    // The verdict label must show the same deviation as the result, formatted with one decimal.
    const QString deviation = QString::number(largest.deviationUa, 'f', 1);
    QVERIFY2(child<QLabel>("lbVerdict")->text().contains(deviation + QStringLiteral(" мкА")),
             qPrintable(child<QLabel>("lbVerdict")->text()));
    QVERIFY(
        child<QLabel>("lbVerdict")
            ->text()
            .startsWith(QStringLiteral("Итог: ") + VerdictText(verdict == QLatin1String("PASS"))));
    QVERIFY(child<QPushButton>("btSaveReport")->isEnabled());

    // Five reads a point, each after one integration time; nothing written.
    QCOMPARE(module->sleeps, QList<unsigned>(25, 100));
    QCOMPARE(module->transactions().filter(QStringLiteral("R1024x3")).size(), 25);
    QCOMPARE(module->transactions().filter(QRegularExpression(QStringLiteral("^W"))),
             QStringList());

    // A finished check leaves one Check record whose payload parses back into the five points.
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded[0].kind, EventKind::Check);
    QCOMPARE(recorded[0].verdict, verdict);
    QCOMPARE(recorded[0].module.registration(), QStringLiteral("A5"));
    QCOMPARE(CheckFromJson(recorded[0].payload).points.size(), 5);
}

// A single 12 mA point. Start fills edReference with the nominal value, and the typed "12,010" and
// output reading replace it. A mean of 12000 µA against 12.010 mA gives -10 µA.
void TestAccuracyCheck::typedReferenceAndOutputAreUsed()
{
    child<QLineEdit>("edPoints")->setText(QStringLiteral("12"));
    click("btStart");
    QCOMPARE(child<QLineEdit>("edReference")->text(), QStringLiteral("12"));
    module->module().setInputCurrent(12.0);
    child<QLineEdit>("edReference")->setText(QStringLiteral("12,010"));
    child<QLineEdit>("edOutput")->setText(QStringLiteral("11.998"));
    click("btMeasure");
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join(u'|')));
    QVERIFY(dialog->result());
    const CheckPoint point = dialog->result()->points.at(0);
    QCOMPARE(point.referenceMa, 12.01);
    QCOMPARE(point.meanUa, 12000.0);
    QCOMPARE(point.deviationUa, -10.0);
    QCOMPARE(point.outputMa, std::optional(11.998));
    QCOMPARE(cell(0, 3), QStringLiteral("-10.0"));
    QCOMPARE(cell(0, 5), QStringLiteral("11.998"));
}

// An ADC error refuses the point with one box, no row and an unchanged prompt. Once the error is
// cleared, the same point is measured and the prompt moves on to 8 mA. No record is written
// because the check never completes.
void TestAccuracyCheck::adcErrorStopsThePoint()
{
    click("btStart");
    module->module().setInputCurrent(4.0);
    module->command("adc-error on");
    click("btMeasure");
    QCOMPARE(boxes->shown.size(), 1);
    QVERIFY(boxes->texts().at(0).contains(QStringLiteral("ошибке чтения АЦП")));
    QCOMPARE(child<QTableWidget>("sgPoints")->rowCount(), 0);
    QCOMPARE(child<QLabel>("lbPrompt")->text(), QStringLiteral("Подайте на вход 4 мА"));
    module->command("adc-error off");
    click("btMeasure");
    QCOMPARE(child<QTableWidget>("sgPoints")->rowCount(), 1);
    QCOMPARE(child<QLabel>("lbPrompt")->text(), QStringLiteral("Подайте на вход 8 мА"));
    QVERIFY(recorded.isEmpty());
}

void TestAccuracyCheck::pointsFollowTheModuleMode_data()
{
    QTest::addColumn<quint16>("mode");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("first");
    QTest::newRow("0 .. 20 мА") << quint16(0) << "0; 5; 10; 15; 20"
                                << "0";
    QTest::newRow("4 .. 20 мА") << quint16(1) << "4; 8; 12; 16; 20"
                                << "4";
}

// Register 273 is read at Start and overrides the points shown beforehand.
void TestAccuracyCheck::pointsFollowTheModuleMode()
{
    QFETCH(quint16, mode);
    QFETCH(QString, points);
    QFETCH(QString, first);
    // The panel last showed the other mode; the module tells the one in force at "Начать".
    QCOMPARE(child<QLineEdit>("edPoints")->text(), QStringLiteral("4; 8; 12; 16; 20"));
    module->poke(273, mode);
    click("btStart");
    QCOMPARE(child<QLineEdit>("edPoints")->text(), points);
    QCOMPARE(child<QLabel>("lbPrompt")->text(), QStringLiteral("Подайте на вход %1 мА").arg(first));
}

// A zero tolerance is refused before any point opens. The 30 mA point adds one box, and the
// corrected list starts without another. A new dialog then shows the field values entered above.
void TestAccuracyCheck::fieldsAreRememberedAndChecked()
{
    child<QLineEdit>("edTolerance")->setText(QStringLiteral("0"));
    click("btStart");
    QCOMPARE(boxes->texts(),
             QStringList { QStringLiteral("Допуск должен быть положительным числом.") });
    QVERIFY(!child<QGroupBox>("gbPoint")->isEnabled());
    boxes->shown.clear();
    child<QLineEdit>("edTolerance")->setText(QStringLiteral("25"));
    child<QComboBox>("cbToleranceUnit")->setCurrentIndex(1);
    child<QLineEdit>("edInstrument")->setText(QStringLiteral("Калибратор \"ИКСУ\" <7>"));
    child<QLineEdit>("edOperator")->setText(QStringLiteral("Петров"));
    child<QLineEdit>("edPoints")->setText(QStringLiteral("4; 30"));
    click("btStart");
    QCOMPARE(boxes->shown.size(), 1);
    QVERIFY(!child<QGroupBox>("gbPoint")->isEnabled());
    child<QLineEdit>("edPoints")->setText(QStringLiteral("4; 20"));
    click("btStart");
    QCOMPARE(boxes->shown.size(), 1);

    TAccuracyCheck next;
    QCOMPARE(next.findChild<QLineEdit *>("edTolerance")->text(), QStringLiteral("25"));
    QCOMPARE(next.findChild<QComboBox *>("cbToleranceUnit")->currentIndex(), 1);
    QCOMPARE(next.findChild<QLineEdit *>("edInstrument")->text(),
             QStringLiteral("Калибратор \"ИКСУ\" <7>"));
    QCOMPARE(next.findChild<QLineEdit *>("edOperator")->text(), QStringLiteral("Петров"));
}

// The report comes from the result held in memory. With the module silenced and its transactions
// cleared, saving sends nothing and writes a file that begins with the PDF signature, at the path
// the save hook returns.
void TestAccuracyCheck::protocolSavedFromMemory()
{
    click("btStart");
    runAllPoints();
    const QString path = exe->folder() + QStringLiteral("/протокол.pdf");
    platform::SetSaveFileHook([&path](const platform::SaveFileRequest &) { return path; });
    // The link is gone: the protocol needs none.
    module->command("silence on");
    module->clear();
    click("btSaveReport");
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join(u'|')));
    QVERIFY(module->transactions().isEmpty());
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
}

// The module's input stage is off by 0.4 % and 30 µA: the check fails; the calibration wizard
// takes the error out, and the same check passes.
void TestAccuracyCheck::failsAsFoundPassesAfterCalibration()
{
    // At 20 mA, gain 1.004 adds 80 µA and the 0.03 mA offset adds 30 µA, about 110 µA in all, so
    // the as-found check fails.
    module->module().setInputError({ 1.004, 0.03, 2.0 });
    // The test's own dialog is destroyed, so the only check open is the one the wizard brings up.
    dialog.reset();
    TfrmCalibrate wizard;
    wizard.show();
    // The wizard's check buttons open the check modally; the test runs it through and closes it.
    const auto checkFrom = [this, &wizard](const char *name) {
        QTimer::singleShot(0, [this] {
            driven = qobject_cast<TAccuracyCheck *>(QApplication::activeModalWidget());
            QVERIFY(driven);
            click("btStart");
            runAllPoints();
            click("btClose");
            driven = nullptr;
        });
        QTest::mouseClick(wizard.findChild<QPushButton *>(name), Qt::LeftButton);
    };
    checkFrom("btCheckAsFound");
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded[0].verdict, QStringLiteral("FAIL"));

    QTest::mouseClick(wizard.findChild<QPushButton *>("btStart_Prev"), Qt::LeftButton);
    // Leaving steps 1..4 reads the input at 1 mA, 20 mA, and while the output carries 1 and 20.
    for (double ma : { 1.0, 20.0, 1.0, 20.0, 20.0 }) {
        module->module().setInputCurrent(ma);
        QTest::mouseClick(wizard.findChild<QPushButton *>("btClose_Next"), Qt::LeftButton);
    }
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join(u'|')));
    QCOMPARE(int(wizard.Step), 6);

    checkFrom("btCheckAsLeft");
    QCOMPARE(recorded.size(), 2);
    const CheckResult asLeft = CheckFromJson(recorded[1].payload);
    // The calibration leaves the input in "0 .. 20 мА".
    QCOMPARE(asLeft.points.first().nominalMa, 0.0);
    QVERIFY2(asLeft.passed(), qPrintable(QString::number(asLeft.largestDeviation()->deviationUa)));
    QCOMPARE(recorded[1].verdict, QStringLiteral("PASS"));
    QCOMPARE(wizard.findChild<QLabel *>("lbChecks")->text(),
             QStringLiteral("До калибровки: не годен\nПосле калибровки: годен"));

    // Finishing the wizard writes a third record: a Calibration holding both checks and the same
    // module identity as the as-found record.
    QTest::mouseClick(wizard.findChild<QPushButton *>("btClose_Next"), Qt::LeftButton);
    QCOMPARE(recorded.size(), 3);
    const RecordEvent &calibration = recorded[2];
    QCOMPARE(calibration.kind, EventKind::Calibration);
    QCOMPARE(calibration.verdict, QStringLiteral("PASS"));
    QVERIFY(calibration.module.sameModule(recorded[0].module));
    QVERIFY(
        !CheckFromJson(calibration.payload.value(QStringLiteral("asFound")).toObject()).passed());
    QVERIFY(CheckFromJson(calibration.payload.value(QStringLiteral("asLeft")).toObject()).passed());
}

QTEST_MAIN(TestAccuracyCheck)
#include "tst_accuracycheck.moc"
