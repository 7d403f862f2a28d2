// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/accuracycheck.h"

#include "common/busycursor.h"
#include "common/exception.h"
#include "common/guard.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registers.h"
#include "link/serviceparams.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/profile.h"
#include "platform/settingsfile.h"
#include "records/certificate.h"
#include "records/recordsink.h"

#include "ui_accuracycheck.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QStandardPaths>

// Starts null; nothing in this file sets it.
TAccuracyCheck *AccuracyCheck = nullptr;

namespace {
// All remembered fields live under this settings section.
const QString Section = QStringLiteral("AccuracyCheck");

// A number as the engineer types it, with a decimal point or comma.
std::optional<double> number(const QString &text)
{
    bool ok = false;
    // "4,5" and " 4.5 " both read as 4.5. Text that is not a number, or an infinite or NaN value,
    // gives nullopt.
    const double value = QString(text).replace(u',', u'.').trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QString mA(double value)
{
    // Up to six significant digits with no trailing zeros: 4 shows "4" and 12.5 shows "12.5".
    return QString::number(value, 'g', 6);
}

QString pointsText(const QList<double> &points)
{
    QStringList texts;
    for (double point : points)
        texts.append(mA(point));
    // The "; " separator is what btStartClick splits on. The exact text is also compared there to
    // tell proposed points from edited ones.
    return texts.join(QStringLiteral("; "));
}

// The module's input mode as the check counts it: 1 and above is 4..20 mA, as the panel shows.
quint16 inputMode(quint16 stored)
{
    // Every stored mode other than 0 counts as 1.
    return stored == 0 ? 0 : 1;
}

QString signedText(double value, int decimals)
{
    // Zero and negative values get no added sign: 1.5 with one decimal shows "+1.5", -0.04 with
    // three shows "-0.040".
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}
} // namespace

TAccuracyCheck::TAccuracyCheck(QWidget *parent, CheckRole role)
    : QDialog(parent)
    , ui(new Ui::TAccuracyCheck)
    , role(role)
{
    ui->setupUi(this);
    // The role only changes the title here; finish() writes it into the event's payload.
    if (role == CheckRole::AsFound)
        setWindowTitle(windowTitle() + QStringLiteral(" до калибровки"));
    else if (role == CheckRole::AsLeft)
        setWindowTitle(windowTitle() + QStringLiteral(" после калибровки"));
    ui->sgPoints->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->sgPoints->horizontalHeader()->setStretchLastSection(true);
    // The proposed points use the mode the image held when the dialog opened; btStartClick
    // re-reads the module and corrects them.
    ui->edPoints->setText(pointsText(DefaultPoints(inputMode(ModuleImage.inputMode))));
    loadRemembered();
    // The point group and the report stay disabled until a check starts and finishes.
    ui->gbPoint->setEnabled(false);
    ui->btSaveReport->setEnabled(false);
    ConnectGuarded(ui->btStart, &QPushButton::clicked, this, &TAccuracyCheck::btStartClick);
    ConnectGuarded(ui->btMeasure, &QPushButton::clicked, this, &TAccuracyCheck::btMeasureClick);
    ConnectGuarded(ui->btSaveReport, &QPushButton::clicked, this,
                   &TAccuracyCheck::btSaveReportClick);
    ConnectGuarded(ui->btClose, &QPushButton::clicked, this, &TAccuracyCheck::btCloseClick);
    // Never smaller than 820x540, however small the form's own size hint.
    resize(sizeHint().expandedTo(QSize(820, 540)));
}

TAccuracyCheck::~TAccuracyCheck()
{
    delete ui;
}

void TAccuracyCheck::loadRemembered()
{
    // Defaults apply when nothing is stored: tolerance 0.1, percent of span, 5 readings, empty
    // names.
    const QStringList v = platform::ReadToolSettings(
        { { Section, QStringLiteral("Tolerance"), QStringLiteral("0.1") },
          { Section, QStringLiteral("ToleranceUnit"), QString() },
          { Section, QStringLiteral("Reads"), QStringLiteral("5") },
          { Section, QStringLiteral("Instrument"), QString() },
          { Section, QStringLiteral("Operator"), QString() } });
    ui->edTolerance->setText(v[0]);
    // Only the stored text "uA" picks microamperes; "percent", empty or anything else picks index
    // 0.
    ui->cbToleranceUnit->setCurrentIndex(v[1] == QLatin1String("uA") ? 1 : 0);
    // A stored count that is zero, negative or not a number falls back to 5.
    ui->sbReads->setValue(v[2].toInt() > 0 ? v[2].toInt() : 5);
    ui->edInstrument->setText(v[3]);
    ui->edOperator->setText(v[4]);
}

void TAccuracyCheck::saveRemembered()
{
    try {
        // The unit is written back as "uA" or "percent", the texts loadRemembered reads.
        platform::WriteToolSettings(
            { { Section, QStringLiteral("Tolerance"), ui->edTolerance->text().trimmed() },
              { Section, QStringLiteral("ToleranceUnit"),
                ui->cbToleranceUnit->currentIndex() == 1 ? QStringLiteral("uA")
                                                         : QStringLiteral("percent") },
              { Section, QStringLiteral("Reads"), QString::number(ui->sbReads->value()) },
              { Section, QStringLiteral("Instrument"), ui->edInstrument->text() },
              { Section, QStringLiteral("Operator"), ui->edOperator->text() } });
    } catch (const platform::ProfileWriteError &) {
        // The check goes on; the fields are filled in again next time.
    }
}

CheckSetup TAccuracyCheck::setupFromFields()
{
    CheckSetup setup;
    const std::optional<double> tolerance = number(ui->edTolerance->text());
    // Zero and negative tolerances are refused like non-numbers, with the cursor put back in the
    // field.
    if (!tolerance || *tolerance <= 0) {
        ui->edTolerance->setFocus();
        throw Exception(QStringLiteral("Допуск должен быть положительным числом"));
    }
    setup.tolerance = *tolerance;
    setup.unit = ui->cbToleranceUnit->currentIndex() == 1 ? ToleranceUnit::Microampere
                                                          : ToleranceUnit::PercentOfSpan;
    setup.reads = ui->sbReads->value();
    setup.instrument = ui->edInstrument->text().trimmed();
    setup.operatorName = ui->edOperator->text().trimmed();
    return setup;
}

void TAccuracyCheck::btStartClick()
{
    // The fields are checked first, so a bad tolerance costs no traffic with the module.
    CheckSetup setup = setupFromFields();
    {
        BusyCursor busy;
        // The identity and operating parameters are read fresh, because the mode and integration
        // time decide the points and the wait between readings.
        ReadModuleIdentity();
        ReadOperatingParams();
    }
    setup.inputMode = inputMode(ModuleImage.inputMode);
    setup.integrationTime = ModuleImage.integrationTime;
    // Points left as proposed follow the mode the module really has.
    for (quint16 mode : { quint16(0), quint16(1) })
        if (ui->edPoints->text() == pointsText(DefaultPoints(mode)))
            ui->edPoints->setText(pointsText(DefaultPoints(setup.inputMode)));
    QList<double> points;
    // Empty parts are skipped, so a trailing ";" is allowed; each point must lie from 0 to 24 mA.
    for (const QString &text : ui->edPoints->text().split(u';', Qt::SkipEmptyParts)) {
        const std::optional<double> point = number(text);
        if (!point || *point < 0 || *point > 24) {
            ui->edPoints->setFocus();
            throw Exception(QStringLiteral("Точки задаются числами от 0 до 24 мА через «;»"));
        }
        points.append(*point);
    }
    if (points.isEmpty()) {
        ui->edPoints->setFocus();
        throw Exception(QStringLiteral("Не заданы точки проверки"));
    }
    // Settings are kept only once every field has been accepted.
    saveRemembered();
    planned = points;
    // A fresh result with the setup and no points. Clearing finished and event keeps the report
    // from saving the previous check.
    running = CheckResult { setup, {}, false };
    finished.reset();
    event.reset();
    // btMeasureClick does nothing until this is set.
    started = true;
    ui->lbModule->setText(
        QStringLiteral("%1 № %2, ПО %3\nвход %4, %5 мс")
            .arg(ModuleImage.typeText, IdentityFromImage().registration(), ModuleImage.versionText,
                 setup.inputMode == 0 ? QStringLiteral("0 .. 20 мА") : QStringLiteral("4 .. 20 мА"))
            .arg(setup.integrationTime));
    ui->sgPoints->setRowCount(0);
    ui->lbVerdict->clear();
    ui->btSaveReport->setEnabled(false);
    ui->gbSetup->setEnabled(false);
    ui->btStart->setText(QStringLiteral("Начать заново"));
    showPoint();
}

void TAccuracyCheck::showPoint()
{
    // The next point is the one at the index of the count measured so far. The caller ensures
    // fewer are measured than planned.
    const double point = planned[running.points.size()];
    ui->gbPoint->setEnabled(true);
    ui->gbPoint->setTitle(
        QStringLiteral("Точка %1 из %2").arg(running.points.size() + 1).arg(planned.size()));
    ui->lbPrompt->setText(QStringLiteral("Подайте на вход %1 мА").arg(mA(point)));
    // The reference defaults to the nominal current, so an exact source needs no typing.
    ui->edReference->setText(mA(point));
    ui->edOutput->clear();
    ui->btMeasure->setFocus();
}

void TAccuracyCheck::btMeasureClick()
{
    // A click after the last point, or before a start, is ignored.
    if (!started || running.complete)
        return;
    const std::optional<double> reference = number(ui->edReference->text());
    if (!reference || *reference < 0 || *reference > 24) {
        ui->edReference->setFocus();
        throw Exception(QStringLiteral("Показание эталона задаётся числом от 0 до 24 мА"));
    }
    std::optional<double> output;
    // An empty output field is allowed and shows as a dash in the table.
    if (!ui->edOutput->text().trimmed().isEmpty()) {
        output = number(ui->edOutput->text());
        if (!output) {
            ui->edOutput->setFocus();
            throw Exception(QStringLiteral("Выход модуля задаётся числом в мА или не задаётся"));
        }
    }
    QList<quint16> readings;
    bool outOfRange = false;
    {
        BusyCursor busy;
        // The module averages over its integration time: the first reading is taken after one
        // whole time at the new current, and each next one a time later.
        for (int i = 0; i < running.setup.reads; ++i) {
            // Waits at least 10 ms even when the module reports a shorter or zero integration
            // time.
            platform::Sleep(qMax<unsigned>(running.setup.integrationTime, 10));
            ReadModuleStatus();
            // An error flag aborts the whole point and discards its readings; nothing is appended,
            // so the same point can be measured again.
            if (ModuleImage.moduleFlags & AdcReadErrorBit)
                throw Exception(
                    QStringLiteral("Модуль сообщает об ошибке чтения АЦП: точка не измерена"));
            if (ModuleImage.dataFlags & NotValidBit)
                throw Exception(QStringLiteral("Модуль сообщает, что данные недостоверны: точка "
                                               "не измерена"));
            // Once any reading is out of range, the point stays marked out of range.
            outOfRange = outOfRange || (ModuleImage.dataFlags & OutOfRangeBit);
            readings.append(ModuleImage.currentValue);
        }
    }
    // The raw readings, nominal and reference values go to EvaluatePoint, which returns the
    // deviation and the verdict for the setup's tolerance.
    CheckPoint point = EvaluatePoint(running.setup, planned[running.points.size()], *reference,
                                     readings, outOfRange);
    point.outputMa = output;
    running.points.append(point);
    addRow(point);
    // After the last planned point the check finishes instead of prompting again.
    if (running.points.size() < planned.size())
        showPoint();
    else
        finish();
}

void TAccuracyCheck::addRow(const CheckPoint &p)
{
    const int row = ui->sgPoints->rowCount();
    ui->sgPoints->insertRow(row);
    // The columns are nominal mA, reference mA, mean µA, deviation in µA and in percent, module
    // output, and verdict.
    const QStringList texts {
        mA(p.nominalMa),
        mA(p.referenceMa),
        QString::number(p.meanUa, 'f', 1),
        signedText(p.deviationUa, 1),
        signedText(p.deviationPercent, 3),
        p.outputMa ? mA(*p.outputMa) : QStringLiteral("—"),
        VerdictText(p.pass) + (p.outOfRange ? QStringLiteral(", вне диапазона") : QString())
    };
    for (int column = 0; column < texts.size(); ++column) {
        auto *item = new QTableWidgetItem(texts[column]);
        // Only the verdict cell is coloured: green for pass, red for fail.
        if (column == texts.size() - 1)
            item->setForeground(p.pass ? QColor(0, 128, 0) : QColor(255, 0, 0));
        ui->sgPoints->setItem(row, column, item);
    }
}

void TAccuracyCheck::finish()
{
    running.complete = true;
    // finished keeps this result even after a restart resets running.
    finished = running;
    ui->gbPoint->setEnabled(false);
    ui->gbSetup->setEnabled(true);
    ui->lbPrompt->setText(QStringLiteral("Проверка завершена"));
    const bool pass = running.passed();
    // Dereferenced without a check: the points list cannot be empty, because btStartClick refuses
    // an empty plan.
    const CheckPoint largest = *running.largestDeviation();
    ui->lbVerdict->setText(QStringLiteral("Итог: %1. Наибольшее отклонение %2 мкА (%3 %) в точке "
                                          "%4 мА.")
                               .arg(VerdictText(pass), signedText(largest.deviationUa, 1),
                                    signedText(largest.deviationPercent, 3),
                                    mA(largest.nominalMa)));
    QPalette palette = ui->lbVerdict->palette();
    palette.setColor(QPalette::WindowText, pass ? QColor(0, 128, 0) : QColor(255, 0, 0));
    ui->lbVerdict->setPalette(palette);
    ui->btSaveReport->setEnabled(true);

    RecordEvent e = NewEvent(EventKind::Check, IdentityFromImage());
    e.operatorName = running.setup.operatorName;
    e.instrument = running.setup.instrument;
    e.verdict = VerdictName(pass);
    e.payload = CheckToJson(running);
    // A standalone check carries no role; as-found and as-left checks are tagged so the two can be
    // told apart in the history.
    if (role != CheckRole::Standalone)
        e.payload.insert(QStringLiteral("role"),
                         role == CheckRole::AsFound ? QStringLiteral("as-found")
                                                    : QStringLiteral("as-left"));
    // Kept before recording, so the report can still be saved even if the sink throws because the
    // history could not store the event.
    event = e;
    RecordModuleEvent(e);
}

void TAccuracyCheck::btSaveReportClick()
{
    // Nothing to save until a check has finished.
    if (!event)
        return;
    platform::SaveFileRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Сохранить протокол проверки");
    // Proposes a name such as check_<registration>_<local date>.pdf in the user's Documents
    // folder.
    request.proposedPath
        = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
              .filePath(QStringLiteral("check_%1_%2.pdf")
                            .arg(event->module.registration(),
                                 event->at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"))));
    request.filter = QStringLiteral("PDF (*.pdf)");
    const QString path = platform::SaveFileName(request);
    // An empty path means the user cancelled the dialog.
    if (path.isEmpty())
        return;
    WriteCertificatePdf(*event, path);
}

void TAccuracyCheck::btCloseClick()
{
    close();
}
