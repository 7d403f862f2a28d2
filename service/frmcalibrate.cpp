#include "service/frmcalibrate.h"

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
#include "service/calibreport.h"

#include "ui_frmcalibrate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QStandardPaths>

TfrmCalibrate *frmCalibrate = nullptr;

namespace {
constexpr qint8 WelcomeStep = 0;
constexpr qint8 WorkingSteps = 5;
constexpr qint8 FinalStep = 6;
// The module's input settles this long after the engineer has set up a step.
constexpr unsigned SettleBeforeReadingMs = 4000;
constexpr quint16 NotCalibrated = 0xFFFF;

// The engineer sees the tool is busy while a step's module work blocks it.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
} // namespace

TfrmCalibrate::TfrmCalibrate(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                  | Qt::WindowTitleHint)
    , ui(new Ui::TfrmCalibrate)
{
    ui->setupUi(this);
    ConnectGuarded(ui->btStart_Prev, &QPushButton::clicked, this,
                   &TfrmCalibrate::btStart_PrevClick);
    ConnectGuarded(ui->btClose_Next, &QPushButton::clicked, this,
                   &TfrmCalibrate::btClose_NextClick);
    ConnectGuarded(ui->btAbort, &QPushButton::clicked, this, &TfrmCalibrate::btAbortClick);
    ConnectGuarded(ui->btSaveReport, &QPushButton::clicked, this,
                   &TfrmCalibrate::btSaveReportClick);

    // Sized with every button in the row, so that no step's captions are cut.
    ui->btAbort->setVisible(true);
    ui->btStart_Prev->setText(QStringLiteral("< Назад"));
    ui->btClose_Next->setText(QStringLiteral("Далее >"));
    setFixedSize(sizeHint());
    ui->btStart_Prev->setText(QStringLiteral("Начать"));
    ui->btClose_Next->setText(QStringLiteral("Закрыть"));
    ui->btAbort->setVisible(false);
    ui->btSaveReport->setVisible(false);
}

TfrmCalibrate::~TfrmCalibrate()
{
    delete ui;
}

void TfrmCalibrate::btStart_PrevClick()
{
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
    if (Step == WelcomeStep || Step == FinalStep) {
        close();
        return;
    }
    ++Step;
    ShowStep(Direction::Forward);
}

void TfrmCalibrate::btAbortClick()
{
    close();
}

void TfrmCalibrate::btSaveReportClick()
{
    {
        BusyCursor busy;
        ReadServiceParams();
    }
    const CalibrationReport report = MakeCalibrationReport(Coefs);
    platform::SaveFileRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Сохранить протокол калибровки");
    request.proposedPath
        = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
              .filePath(QStringLiteral("calibration_%1_%2.pdf")
                            .arg(report.registration, report.date.toString(Qt::ISODate)));
    request.filter = QStringLiteral("PDF (*.pdf)");
    request.folderKey = QStringLiteral("Report");
    const QString path = platform::SaveFileName(request);
    if (path.isEmpty())
        return;
    WriteReportPdf(report, path);
    const QString journal = JournalPathFor(path);
    AppendToJournal(report, journal);

    platform::MessageBoxRequest done;
    done.owner = this;
    done.caption = windowTitle();
    done.text = QStringLiteral("Протокол сохранён:\n%1\nЖурнал калибровок:\n%2")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(journal));
    done.icon = platform::MsgIcon::Information;
    platform::ShowMessageBox(done);
}

bool TfrmCalibrate::FormCloseQuery()
{
    if (!InProgress)
        return true;
    platform::MessageBoxRequest question;
    question.owner = this;
    question.text = QStringLiteral("Вы действительно хотите прервать процесс калибровки?");
    question.caption = QStringLiteral("Внимание!");
    question.icon = platform::MsgIcon::Warning;
    question.buttons = platform::MsgButtons::OkCancel;
    question.defaultButton = platform::MsgResult::Cancel;
    return platform::ShowMessageBox(question) == platform::MsgResult::Ok;
}

void TfrmCalibrate::closeEvent(QCloseEvent *event)
{
    bool closing = false;
    RunGuarded([&] { closing = FormCloseQuery(); });
    if (closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TfrmCalibrate::keyPressEvent(QKeyEvent *event)
{
    // No button stands for Escape: the wizard closes only by its buttons.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCalibrate::ShowStep(Direction direction)
{
    if (direction == Direction::Forward) {
        try {
            BusyCursor busy;
            EnterStep();
        } catch (...) {
            // The display still shows the step the engineer was on; the same button retries.
            --Step;
            throw;
        }
    }
    DisplayStep();
}

void TfrmCalibrate::EnterStep()
{
    switch (Step) {
    case 1:
        BeginCalibration();
        break;
    case 2:
        TakeReading(Coefs.Readings.R1, ExpectedAt1mA);
        break;
    case 3:
        TakeReading(Coefs.Readings.R20, ExpectedAt20mA);
        break;
    case 4:
        TakeReading(Coefs.Readings.O1, std::nullopt);
        break;
    case 5:
        TakeReading(Coefs.Readings.O20, std::nullopt);
        break;
    case FinalStep:
        FinishCalibration();
        break;
    default:
        break;
    }
}

void TfrmCalibrate::DisplayStep()
{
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
        setWindowTitle(QStringLiteral("Калибровка завершена"));
        ui->btClose_Next->setText(QStringLiteral("Закрыть"));
        InProgress = false;
        ui->btStart_Prev->setVisible(false);
        ui->btAbort->setVisible(false);
        ui->btSaveReport->setVisible(true);
        return;
    }
    setWindowTitle(QStringLiteral("Калибровка - шаг %1 из %2").arg(Step).arg(WorkingSteps));
    ui->btStart_Prev->setText(QStringLiteral("< Назад"));
    ui->btStart_Prev->setVisible(Step > 1);
    ui->btAbort->setVisible(true);
    ui->btClose_Next->setText(QStringLiteral("Далее >"));
}

void TfrmCalibrate::BeginCalibration()
{
    WriteRegister(RegCalibrationDate, NotCalibrated);
    Coefs.WriteCoefficients();
    Coefs.PrepareModule();
    RestartModule();
}

void TfrmCalibrate::TakeReading(quint16 &target, std::optional<quint16> expected)
{
    platform::Sleep(SettleBeforeReadingMs);
    ReadModuleStatus();
    const quint16 reading = ModuleImage.currentValue;
    if (expected && !InputReadingAccepted(*expected, reading))
        throw Exception(QStringLiteral("Входное значение тока не соответствует требуемому.\n"
                                       "Проверьте схему подключения!"));
    target = reading;
}

void TfrmCalibrate::FinishCalibration()
{
    Coefs.ComputeCoefficients();
    Coefs.StoreCoefficients();
    WriteRegister(RegCalibrationDate, EncodeModuleDate(platform::Today()));
    RestartModule();
}
