// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/frmcalibrate.h"

#include "common/busycursor.h"
#include "common/exception.h"
#include "common/guard.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "link/servicecodes.h"
#include "link/serviceparams.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "records/recordsink.h"
#include "service/calibreport.h"
#include "service/calibsigners.h"

#include "ui_frmcalibrate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QStandardPaths>

#include <utility>

// Starts empty; nothing in this file assigns it.
TfrmCalibrate *frmCalibrate = nullptr;

namespace {
// Step runs from WelcomeStep through working steps 1 to 5 to FinalStep; WorkingSteps is only the
// count shown in the title, as in "шаг 3 из 5".
constexpr qint8 WelcomeStep = 0;
constexpr qint8 WorkingSteps = 5;
constexpr qint8 FinalStep = 6;
// The module's input settles this long after the engineer has set up a step.
constexpr unsigned SettleBeforeReadingMs = 4000;
// Put into the calibration-date register when the calibration starts; FinishCalibration replaces
// it with the encoded date of the day, so an abort leaves it there.
constexpr quint16 NotCalibrated = 0xFFFF;

// A question asked in the middle of a step's module work shows the ordinary pointer.
class AskingCursor
{
public:
    // QApplication keeps override cursors on a stack: this pushes the arrow over the busy cursor
    // set in ShowStep, and the destructor pops it, so the busy cursor returns once the question is
    // answered.
    AskingCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~AskingCursor() { QApplication::restoreOverrideCursor(); }
    // Not copyable, so each push is matched by exactly one pop.
    AskingCursor(const AskingCursor &) = delete;
    AskingCursor &operator=(const AskingCursor &) = delete;
};
} // namespace

TfrmCalibrate::TfrmCalibrate(QWidget *parent, bool keepSigners)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                  | Qt::WindowTitleHint)
    , ui(new Ui::TfrmCalibrate)
    , keepSigners(keepSigners)
{
    ui->setupUi(this);
    ConnectGuarded(ui->btStart_Prev, &QPushButton::clicked, this,
                   &TfrmCalibrate::btStart_PrevClick);
    ConnectGuarded(ui->btClose_Next, &QPushButton::clicked, this,
                   &TfrmCalibrate::btClose_NextClick);
    ConnectGuarded(ui->btAbort, &QPushButton::clicked, this, &TfrmCalibrate::btAbortClick);
    ConnectGuarded(ui->btSaveReport, &QPushButton::clicked, this,
                   &TfrmCalibrate::btSaveReportClick);
    ConnectGuarded(ui->btRestoreModes, &QPushButton::clicked, this,
                   &TfrmCalibrate::btRestoreModesClick);
    ConnectGuarded(ui->btCheckAsFound, &QPushButton::clicked, this,
                   &TfrmCalibrate::btCheckAsFoundClick);
    ConnectGuarded(ui->btCheckAsLeft, &QPushButton::clicked, this,
                   &TfrmCalibrate::btCheckAsLeftClick);

    // Without keepSigners the settings file is not read, and the fields start as the form defines
    // them.
    if (keepSigners) {
        const CalibrationSigners signers = LoadCalibrationSigners();
        ui->edOperator->setText(signers.operatorName);
        ui->edReference->setText(signers.reference);
    }

    // Sized with every button and field shown, so that no step's captions are cut.
    ui->btStart_Prev->setText(QStringLiteral("< Назад"));
    // Together with the line before, these are the longer captions of the working steps, and the
    // label gets the widest check text; sizeHint is taken with all of them in place.
    ui->btClose_Next->setText(QStringLiteral("Далее >"));
    ui->lbChecks->setText(QStringLiteral("До калибровки: не годен\nПосле калибровки: не годен"));
    // Pins the label's room for two verdict lines, so it keeps its size after clear() and when
    // ShowChecks fills it later.
    ui->lbChecks->setMinimumSize(ui->lbChecks->sizeHint());
    // Fixed from here on; the welcome captions set next are shorter, so nothing is cut when the
    // steps change them back.
    setFixedSize(sizeHint());
    ui->lbChecks->clear();
    ui->btCheckAsLeft->setVisible(false);
    // Welcome page: the left button starts and the right one closes; everything else waits for
    // DisplayStep on the working or final steps.
    ui->btStart_Prev->setText(QStringLiteral("Начать"));
    ui->btClose_Next->setText(QStringLiteral("Закрыть"));
    ui->btAbort->setVisible(false);
    ui->btSaveReport->setVisible(false);
    ui->btRestoreModes->setVisible(false);
    ui->gbSigners->setVisible(false);
}

TfrmCalibrate::~TfrmCalibrate()
{
    delete ui;
}

void TfrmCalibrate::btStart_PrevClick()
{
    // On the welcome page this is "Начать": InProgress makes closing ask from now on, and the
    // forward move to step 1 runs BeginCalibration. Elsewhere it goes back one step with no module
    // work, and DisplayStep hides the button again on step 1.
    if (Step == WelcomeStep) {
        InProgress = true;
        Step = 1;
        ShowStep(Direction::Forward);
        return;
    }
    --Step;
    ShowStep(Direction::Backward);
}

void TfrmCalibrate::btClose_NextClick()
{
    // "Закрыть" on the welcome and final pages. Otherwise the increment is provisional: ShowStep
    // takes it back when entering the new step throws or a reading is declined.
    if (Step == WelcomeStep || Step == FinalStep) {
        close();
        return;
    }
    ++Step;
    ShowStep(Direction::Forward);
}

void TfrmCalibrate::btAbortClick()
{
    // Goes through close(), so closeEvent asks first and may show the abort notice.
    close();
}

void TfrmCalibrate::btCheckAsFoundClick()
{
    RunCheck(CheckRole::AsFound, asFound);
}

void TfrmCalibrate::btCheckAsLeftClick()
{
    RunCheck(CheckRole::AsLeft, asLeft);
}

void TfrmCalibrate::RunCheck(CheckRole role, std::optional<CheckResult> &target)
{
    // Runs modally. Only a check that yields a result replaces target, so a check that ends
    // without one keeps the earlier result of its role.
    TAccuracyCheck check(this, role);
    check.exec();
    if (check.result())
        target = check.result();
    ShowChecks();
}

void TfrmCalibrate::ShowChecks()
{
    // One line per role that has a result; with neither, the label is emptied.
    QStringList texts;
    if (asFound)
        texts.append(QStringLiteral("До калибровки: ") + VerdictText(asFound->passed()));
    if (asLeft)
        texts.append(QStringLiteral("После калибровки: ") + VerdictText(asLeft->passed()));
    ui->lbChecks->setText(texts.join(u'\n'));
}

CalibrationReport TfrmCalibrate::Report() const
{
    // Names are trimmed, so a field of blanks gives an empty name. calibratedModule comes from
    // RememberModule; value() throws std::bad_optional_access if Start never read it.
    const CalibrationSigners signers { ui->edOperator->text().trimmed(),
                                       ui->edReference->text().trimmed() };
    CalibrationReport report
        = MakeCalibrationReport(calibratedModule.value(), Coefs, finished, signers);
    // The checks are laid over the report after MakeCalibrationReport has built it.
    report.asFound = asFound;
    report.asLeft = asLeft;
    return report;
}

void TfrmCalibrate::RecordCalibration()
{
    // The flag is set before the attempt, so each wizard tries the history once, whether or not
    // the event is kept.
    if (calibrationRecorded)
        return;
    calibrationRecorded = true;
    RunGuarded([this] { RecordModuleEvent(CalibrationEvent(Report(), identity.value())); });
}

void TfrmCalibrate::btSaveReportClick()
{
    const CalibrationReport report = Report();
    const CalibrationSigners &signers = report.signers;
    platform::SaveFileRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Сохранить протокол калибровки");
    // The proposed name is calibration_<registration>_<YYYY-MM-DD>.pdf in the user's Documents
    // folder, using the date on which the calibration finished.
    request.proposedPath = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(QStringLiteral("calibration_%1_%2.pdf")
                                             .arg(report.module.registration,
                                                  finished.date().toString(Qt::ISODate)));
    request.filter = QStringLiteral("PDF (*.pdf)");
    request.folderKey = QStringLiteral("Report");
    const QString path = platform::SaveFileName(request);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    // A second report of the same calibration must not count as a second calibration.
    const QString journal = JournalPathFor(path);
    // journalsWritten holds each journal this wizard has already given a line to; a later save
    // whose path maps to the same journal writes only the PDF.
    const bool lineWritten = journalsWritten.contains(journal);
    if (!lineWritten)
        CheckJournal(journal);
    WriteReportPdf(report, path);
    if (!lineWritten) {
        AppendToJournal(report, journal);
        // Inserted only after AppendToJournal returns, so a failed append is tried again on the
        // next save.
        journalsWritten.insert(journal);
    }
    // The report is saved whatever becomes of the names: a settings file that cannot keep them
    // is told under the report's lines.
    QString notKept;
    if (keepSigners) {
        try {
            // Only ProfileWriteError is caught; its message goes into the confirmation instead of
            // failing a save that has already happened.
            SaveCalibrationSigners(signers);
        } catch (const platform::ProfileWriteError &error) {
            notKept = QString::fromUtf8(error.what());
        }
    }

    platform::MessageBoxRequest done;
    done.owner = this;
    done.caption = windowTitle();
    done.text = QStringLiteral("Протокол сохранён:\n%1\nЖурнал калибровок:\n%2")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(journal));
    if (lineWritten)
        done.text += QStringLiteral("\n(строка этой калибровки в журнале уже есть)");
    if (!notKept.isEmpty())
        done.text += QStringLiteral("\nОператор и эталон не запомнены: ") + notKept;
    done.icon = platform::MsgIcon::Information;
    platform::ShowMessageBox(done);
}

void TfrmCalibrate::btRestoreModesClick()
{
    {
        // The busy cursor covers only the write and restart, so the text below appears under the
        // normal pointer. If RestoreModes throws, the button stays enabled and nothing is
        // appended.
        BusyCursor busy;
        RestoreModes(modesBefore.value());
    }
    ui->btRestoreModes->setEnabled(false);
    ui->meTip->appendPlainText(
        QStringLiteral("\nРежимы работы возвращены: %1.").arg(ModesText(*modesBefore)));
}

bool TfrmCalibrate::FormCloseQuery()
{
    // The welcome and final pages close without a question, because InProgress is false there.
    if (!InProgress)
        return true;
    platform::MessageBoxRequest question;
    question.owner = this;
    question.text = QStringLiteral("Вы действительно хотите прервать процесс калибровки?");
    question.caption = QStringLiteral("Внимание!");
    question.icon = platform::MsgIcon::Warning;
    question.buttons = platform::MsgButtons::OkCancel;
    // Cancel is the default, so Enter keeps the calibration going.
    question.defaultButton = platform::MsgResult::Cancel;
    return platform::ShowMessageBox(question) == platform::MsgResult::Ok;
}

void TfrmCalibrate::closeEvent(QCloseEvent *event)
{
    bool closing = false;
    // closing becomes true only when the engineer confirms; otherwise the close is ignored and the
    // wizard stays open.
    RunGuarded([&] { closing = FormCloseQuery(); });
    if (!closing) {
        event->ignore();
        return;
    }
    // The notice follows only a confirmed abort after Start's first write; on the final page
    // InProgress is already false.
    if (InProgress && moduleChanged)
        AbortedNotice();
    // Recorded when the wizard closes on the final page, so the signers and the as-left check
    // entered there go into the event.
    if (Step == FinalStep)
        RecordCalibration();
    QDialog::closeEvent(event);
}

void TfrmCalibrate::AbortedNotice()
{
    platform::MessageBoxRequest notice;
    notice.owner = this;
    notice.caption = QStringLiteral("Калибровка прервана");
    notice.icon = platform::MsgIcon::Warning;
    notice.text = QStringLiteral("Калибровка прервана. Модуль теперь измеряет без калибровки: "
                                 "его коэффициенты нейтральные, дата калибровки стёрта, и "
                                 "показания тока неверны, пока калибровка не будет выполнена "
                                 "до конца.\n\n"
                                 "Сейчас в модуле: время интегрирования 2000 мс, "
                                 "вход «0 .. 20 мА», выход «0 .. 20 мА».\n"
                                 "До калибровки было: %1.")
                      .arg(ModesText(modesBefore.value()));
    notice.buttons = platform::MsgButtons::YesNo;
    notice.defaultButton = platform::MsgResult::No;
    notice.yesText = QStringLiteral("Вернуть режимы работы");
    notice.noText = QStringLiteral("Закрыть");
    // Offered again after a failed write, until the engineer has them back or declines.
    while (platform::ShowMessageBox(notice) == platform::MsgResult::Yes) {
        bool restored = false;
        RunGuarded([&] {
            BusyCursor busy;
            RestoreModes(*modesBefore);
            restored = true;
        });
        if (!restored)
            continue;
        platform::MessageBoxRequest done;
        done.owner = this;
        done.caption = notice.caption;
        done.icon = platform::MsgIcon::Information;
        done.text = QStringLiteral("Режимы работы возвращены: %1.\n"
                                   "Модуль по-прежнему не откалиброван.")
                        .arg(ModesText(*modesBefore));
        platform::ShowMessageBox(done);
        break;
    }
}

void TfrmCalibrate::keyPressEvent(QKeyEvent *event)
{
    // No button stands for Escape: the wizard closes only by its buttons.
    if (event->key() == Qt::Key_Escape) {
        // Consumed here, so QDialog never sees Escape and never turns it into reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCalibrate::ShowStep(Direction direction)
{
    // Only forward moves do module work; going back just redraws the earlier step.
    if (direction == Direction::Forward) {
        bool entered = false;
        try {
            // The busy cursor covers the module work only and is gone before DisplayStep runs or
            // any error is shown.
            BusyCursor busy;
            entered = EnterStep();
        } catch (...) {
            // The display still shows the step the engineer was on; the same button retries.
            --Step;
            throw;
        }
        if (!entered) {
            // A declined reading puts Step back, leaves the display untouched and throws nothing.
            // Example: Next on step 2 makes Step 3 and reads R20; answering No leaves Step at 2.
            --Step;
            return;
        }
    }
    DisplayStep();
}

bool TfrmCalibrate::EnterStep()
{
    // The step entered does the work of the step being left: entering 2 reads the 1 mA input asked
    // for on step 1, entering 3 the 20 mA input, 4 and 5 the 1 mA and 20 mA outputs, and 6
    // computes and stores.
    switch (Step) {
    case 1:
        BeginCalibration();
        return true;
    case 2:
        // Only the input readings are compared with an expected value; the output readings pass
        // nullopt.
        return TakeReading(Coefs.Readings.R1, ExpectedAt1mA);
    case 3:
        return TakeReading(Coefs.Readings.R20, ExpectedAt20mA);
    case 4:
        return TakeReading(Coefs.Readings.O1, std::nullopt);
    case 5:
        return TakeReading(Coefs.Readings.O20, std::nullopt);
    case FinalStep:
        FinishCalibration();
        return true;
    // Step 0 or any value out of range needs no work.
    default:
        return true;
    }
}

void TfrmCalibrate::DisplayStep()
{
    // Indexed by Step; entry 0 is never shown, because the range check below returns first.
    static const char16_t *const tips[] = {
        u"",
        u"Подайте на вход 1 мА",
        u"Подайте на вход 20 мА",
        u"Установите на выходе 1 мА",
        u"Установите на выходе 20 мА",
        u"Сохранение коэффициентов",
        u"Калибровка успешно завершена!",
    };
    if (Step < 1 || Step > FinalStep)
        return;
    ui->meTip->setPlainText(QString::fromUtf16(tips[Step]));
    if (Step == FinalStep) {
        ui->meTip->appendPlainText(
            QStringLiteral("\nВ модуле остались режимы калибровки: время интегрирования 2000 мс, "
                           "вход и выход «0 .. 20 мА». До калибровки было: %1. Их возвращает "
                           "кнопка «Вернуть режимы работы».\n\n"
                           "Для протокола укажите, кто выполнил калибровку и по какому "
                           "эталонному прибору.")
                .arg(ModesText(modesBefore.value())));
        setWindowTitle(QStringLiteral("Калибровка завершена"));
        ui->btClose_Next->setText(QStringLiteral("Закрыть"));
        // From here on closing no longer asks, and no abort notice follows.
        InProgress = false;
        ui->btStart_Prev->setVisible(false);
        ui->btAbort->setVisible(false);
        ui->btSaveReport->setVisible(true);
        ui->btRestoreModes->setVisible(true);
        ui->gbSigners->setVisible(true);
        // The as-left check is offered only on the final page.
        ui->btCheckAsLeft->setVisible(true);
        return;
    }
    setWindowTitle(QStringLiteral("Калибровка - шаг %1 из %2").arg(Step).arg(WorkingSteps));
    // Hidden from step 1 on, and the back button never returns to step 0, so the as-found check
    // can only run before "Начать".
    ui->btCheckAsFound->setVisible(false);
    ui->btStart_Prev->setText(QStringLiteral("< Назад"));
    // On step 1 the button hides, so the wizard cannot go back to the welcome page.
    ui->btStart_Prev->setVisible(Step > 1);
    ui->btAbort->setVisible(true);
    ui->btClose_Next->setText(QStringLiteral("Далее >"));
}

void TfrmCalibrate::RememberModule()
{
    // ReadServiceParams refreshes ModuleImage, which the next two values are built from; the modes
    // are read separately.
    ReadServiceParams();
    calibratedModule = CalibratedModuleFromImage();
    identity = IdentityFromImage();
    modesBefore = ReadModesInForce();
}

void TfrmCalibrate::BeginCalibration()
{
    // What the report and the way back need is read before the module is changed, so that a
    // failure here leaves it as it was; a retried start keeps what was read before its writes.
    if (!moduleChanged)
        RememberModule();
    // Set before the first write, so if any write below throws, the abort notice still knows the
    // module may be uncalibrated.
    moduleChanged = true;
    // The order is: date wiped, coefficients written, module prepared, restart. A throw at any
    // point takes Step back to 0 through ShowStep.
    WriteRegister(RegCalibrationDate, NotCalibrated);
    Coefs.WriteCoefficients();
    Coefs.PrepareModule();
    RestartModule();
}

bool TfrmCalibrate::TakeReading(quint16 &target, std::optional<quint16> expected)
{
    // Waits for the input to settle; the reading is ModuleImage.currentValue as refreshed by
    // ReadModuleStatus.
    platform::Sleep(SettleBeforeReadingMs);
    ReadModuleStatus();
    const quint16 reading = ModuleImage.currentValue;
    // The module's own word on its reading comes first. Out of range is what neutral
    // coefficients give, so that flag says nothing here.
    if (ModuleImage.moduleFlags & AdcReadErrorBit)
        throw Exception(QStringLiteral("Ошибка АЦП модуля: показание не может быть принято. "
                                       "Проверьте модуль и повторите шаг."));
    // A reading marked not valid is taken only on an explicit Yes; No, the default, returns false
    // and the step stays.
    if (ModuleImage.dataFlags & NotValidBit) {
        platform::MessageBoxRequest question;
        question.owner = this;
        question.caption = QStringLiteral("Внимание!");
        question.icon = platform::MsgIcon::Warning;
        question.buttons = platform::MsgButtons::YesNo;
        question.defaultButton = platform::MsgResult::No;
        question.text = QStringLiteral("Модуль отметил показание %1 как недостоверное "
                                       "(«Данные недостоверны»).\n"
                                       "Принять это показание?")
                            .arg(reading);
        AskingCursor asking;
        if (platform::ShowMessageBox(question) != platform::MsgResult::Yes)
            return false;
    }
    // Checked only after the engineer has accepted the value; InputReadingAccepted decides how
    // near to the expected value is near enough.
    if (expected && !InputReadingAccepted(*expected, reading))
        throw Exception(QStringLiteral("Входное значение тока не соответствует требуемому.\n"
                                       "Проверьте схему подключения!"));
    // target is written only here, so a refused or failed reading keeps the earlier value.
    target = reading;
    return true;
}

void TfrmCalibrate::FinishCalibration()
{
    // Computed from the four readings of steps 2 to 5, then stored. The date is written only after
    // that, so a failure before it leaves NotCalibrated in the register.
    Coefs.ComputeCoefficients();
    Coefs.StoreCoefficients();
    WriteRegister(RegCalibrationDate, EncodeModuleDate(platform::Today()));
    RestartModule();
    // Set last: a throw above leaves it unset and Step back at 5.
    finished = platform::Now();
}
