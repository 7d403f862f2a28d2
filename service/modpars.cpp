// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/modpars.h"

#include "common/errordisplay.h"
#include "common/exception.h"
#include "common/guard.h"
#include "common/intparse.h"
#include "common/keyfilter.h"
#include "common/palettecolour.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "link/servicecodes.h"
#include "link/serviceparams.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "records/recordsink.h"
#include "service/password.h"

#include "ui_modpars.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopeGuard>

// Starts empty; nothing in this file assigns it.
TModPars *ModPars = nullptr;

namespace {
// Silver is the ground of the read-only displays, Gray that of the passport fields when they are
// locked.
const QColor Silver(192, 192, 192);
const QColor Gray(128, 128, 128);
const QColor DisplayText(0, 0, 0);
// The highest Modbus station address; 0 is the broadcast address, hence the range 1 to 247.
constexpr quint16 MaxStation = 247;
constexpr qint32 MaxModuleNumber = 2047;
// ASCII codes of A and Z; the combo index is numberLetter minus LetterA.
constexpr quint8 LetterA = 65;
constexpr quint8 LetterZ = 90;

// The leading decimal digits after any blanks; no digit at all gives 0. Only compared with the
// station range, so a long number saturates instead of overflowing.
int leadingNumber(const QString &text)
{
    // Example: "  12ab" skips two blanks and gives 12, and "ab" gives 0. "99999" runs 9, 99, 999
    // and then stays capped at 1000, which is still above MaxStation and so still rejected.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    int value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = qMin(value * 10 + (text[i].unicode() - u'0'), 1000);
    return value;
}

void paintBackground(QWidget *widget, const QColor &colour)
{
    // Base colours an edit field and Button a combo box, so one call serves both kinds.
    SetPaletteColour(widget, QPalette::Base, colour);
    SetPaletteColour(widget, QPalette::Button, colour);
}
} // namespace

TModPars::TModPars(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
    , ui(new Ui::TModPars)
{
    ui->setupUi(this);
    // Always disabled, but what they show is read: dark text on the silver ground.
    for (QWidget *display : { ui->edName, ui->edVer, ui->edCalibDate }) {
        paintBackground(display, Silver);
        SetPaletteColour(display, QPalette::Text, DisplayText);
    }
    // The filter limits edNumber to digit keys and handles focus and Escape for edManuf.
    ui->edNumber->installEventFilter(this);
    ui->edManuf->installEventFilter(this);

    ConnectGuarded(ui->btRead, &QPushButton::clicked, this, &TModPars::btReadClick);
    ConnectGuarded(ui->btWrite, &QPushButton::clicked, this, &TModPars::btWriteClick);
    ConnectGuarded(ui->btDef, &QPushButton::clicked, this, &TModPars::btDefClick);
    ConnectGuarded(ui->btClose, &QPushButton::clicked, this, &TModPars::btCloseClick);

    // Every button is watched, so the release of a click cancelled by edManufExit can be eaten.
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        button->installEventFilter(this);

    // Runs before the snapshot, so the letter PasswordStep selects counts as shown, not as a
    // change.
    PasswordStep();
    setFixedSize(sizeHint());
    ui->edAdress->setFocus();
    // Baseline for reject(): any difference from it counts as unwritten changes.
    shownState = fieldState();
}

TModPars::~TModPars()
{
    delete ui;
}

void TModPars::PasswordStep()
{
    // Asked only while PassportUnlocked is clear; once a password is accepted, later calls skip
    // the question. With no Password dialog the passport stays locked.
    if (!ModuleImage.PassportUnlocked && Password) {
        Password->exec();
        ModuleImage.PassportUnlocked = Password->Accepted;
    }
    if (ModuleImage.PassportUnlocked) {
        const QString alpha = ModbusParams.Alpha.toUpper();
        // The first letter of the Modbus alpha setting picks the combo index: "c" becomes "C",
        // index 2. An empty setting or one that is not a letter gives -1, no selection.
        const QChar letter = alpha.isEmpty() ? QChar() : alpha.front();
        ui->cbAlpha->setCurrentIndex(letter >= u'A' && letter <= u'Z' ? letter.unicode() - u'A'
                                                                      : -1);
        return;
    }
    for (QWidget *passport :
         { static_cast<QWidget *>(ui->edNumber), static_cast<QWidget *>(ui->edManuf),
           static_cast<QWidget *>(ui->cbAlpha) }) {
        // Locked: number, date and letter cannot be edited, and btWriteClick leaves them out.
        passport->setEnabled(false);
        paintBackground(passport, Gray);
        // The greyed text of a disabled field would hardly stand out from the grey ground.
        SetPaletteColour(passport, QPalette::Text, DisplayText);
        SetPaletteColour(passport, QPalette::ButtonText, DisplayText);
    }
}

QStringList TModPars::fieldState() const
{
    // Combo boxes go in as index text, so all six fields compare in one list comparison.
    return { ui->edAdress->text(),
             QString::number(ui->cbSpeed->currentIndex()),
             QString::number(ui->cbParity->currentIndex()),
             ui->edNumber->text(),
             QString::number(ui->cbAlpha->currentIndex()),
             ui->edManuf->text() };
}

void TModPars::reject()
{
    // Reached by Escape and by the title bar's close button; accept() through btCloseClick does
    // not pass here.
    if (fieldState() != shownState) {
        platform::MessageBoxRequest question;
        question.owner = this;
        question.caption = windowTitle();
        question.text = QStringLiteral("Изменения не записаны в модуль. Закрыть окно без записи?");
        question.icon = platform::MsgIcon::Question;
        question.buttons = platform::MsgButtons::YesNo;
        question.defaultButton = platform::MsgResult::No;
        // No is the default, so only an explicit Yes drops the changes.
        if (platform::ShowMessageBox(question) != platform::MsgResult::Yes)
            return;
    }
    QDialog::reject();
}

void TModPars::btReadClick()
{
    // The fields show the module from here on, also when a date turns out unreadable.
    const auto shown = qScopeGuard([this] { shownState = fieldState(); });
    // Fills ModuleImage from the module. If this throws, the fields are unchanged, but the guard
    // still takes the snapshot.
    ReadServiceParams();
    const TModuleImage &image = ModuleImage;
    ui->edAdress->setText(QString::number(image.modbusAddress));
    // The low byte of the parity word is the combo index; a value past the end of the list leaves
    // no selection.
    const int parity = image.modbusParity & 0xFF;
    ui->cbParity->setCurrentIndex(parity < ui->cbParity->count() ? parity : -1);
    // findText returns -1 for a baud rate the list lacks, leaving the speed unselected.
    ui->cbSpeed->setCurrentIndex(
        ui->cbSpeed->findText(QString::number(image.modbusBaud), Qt::MatchExactly));
    ui->edName->setText(image.typeText);
    ui->edNumber->setText(QString::number(image.moduleNumber));
    // A letter code outside A to Z leaves no selection.
    ui->cbAlpha->setCurrentIndex(image.numberLetter >= LetterA && image.numberLetter <= LetterZ
                                     ? image.numberLetter - LetterA
                                     : -1);
    ui->edVer->setText(image.versionText);
    // A missing date clears its field and throws. When the manufacture date is missing,
    // edCalibDate is not reached and keeps its earlier text.
    if (!image.manufactureDate) {
        ui->edManuf->clear();
        throw Exception(QStringLiteral("Некорректная дата изготовления!"));
    }
    ui->edManuf->setText(ModuleDateText(*image.manufactureDate));
    if (!image.calibrationDate) {
        ui->edCalibDate->clear();
        throw Exception(
            QStringLiteral("Некорректная дата калибровки!\nВозможно модуль не откалиброван!"));
    }
    ui->edCalibDate->setText(ModuleDateText(*image.calibrationDate));
}

void TModPars::btWriteClick()
{
    // Uses the displayed text's leading digits: "300" gives 300, above MaxStation, and an empty
    // field gives 0; both are rejected with the focus put back.
    const int address = leadingNumber(ui->edAdress->displayText());
    if (address == 0 || address > MaxStation) {
        ui->edAdress->setFocus();
        throw Exception(QStringLiteral("Адрес должен быть от 1 до 247!"));
    }
    // Validation order is address, speed, parity; the first failure focuses its field and throws.
    if (ui->cbSpeed->currentIndex() < 0) {
        ui->cbSpeed->setFocus();
        throw Exception(QStringLiteral("Выберите скорость!"));
    }
    if (ui->cbParity->currentIndex() < 0) {
        ui->cbParity->setFocus();
        throw Exception(QStringLiteral("Выберите паритет!"));
    }
    TModuleImage &image = ModuleImage;
    image.modbusAddress = quint16(address);
    // The speed combo's text is the baud rate itself, such as "19200".
    image.modbusBaud = quint32(StrToInt(ui->cbSpeed->currentText()));
    image.modbusParity = quint16(ui->cbParity->currentIndex());

    // Passport fields are checked and set only when unlocked; otherwise ModuleImage keeps its
    // current values for them.
    if (image.PassportUnlocked) {
        const QString numberText = ui->edNumber->text();
        if (numberText.isEmpty()) {
            ui->edNumber->setFocus();
            throw Exception(QStringLiteral("Введите номер модуля!"));
        }
        const qint32 number = StrToInt(numberText);
        if (number < 0 || number > MaxModuleNumber) {
            ui->edNumber->setFocus();
            throw Exception(QStringLiteral("Номер модуля должен быть в диапазоне от 0 до 2047!"));
        }
        // No letter selected (index -1) gives letter index 0.
        image.numberLetter = quint8(LetterA + ui->cbAlpha->currentIndex());
        image.moduleNumber = quint16(number);
        const QString dateText = ui->edManuf->displayText();
        const std::optional<QDate> date = ParseModuleDate(dateText);
        // The year in the message is 2000 plus the field's last two characters; the storable range
        // is printed both in full and as two-digit years, the first one zero-padded.
        if (!date && HasUnstorableYear(dateText)) {
            ui->edManuf->setFocus();
            throw Exception(
                QStringLiteral("Год изготовления %1 модуль сохранить не может: он хранит "
                               "годы с %2 по %3 (в поле — от %4 до %5).")
                    .arg(2000 + dateText.right(2).toInt())
                    .arg(FirstStorableYear)
                    .arg(LastStorableYear)
                    .arg(FirstStorableYear % 100, 2, 10, QChar(u'0'))
                    .arg(LastStorableYear % 100));
        }
        // Any other unreadable date.
        if (!date)
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(dateText));
        image.manufactureDate = date;
    }
    // The snapshot comes only after a successful write, so after a failed write the changes still
    // count as unwritten on close; the history entry comes last.
    WriteServiceParams();
    shownState = fieldState();
    RecordServiceWrite();
}

void TModPars::btDefClick()
{
    // Factory link settings. The module number and letter are untouched, and the date is set to
    // today only when the field is enabled.
    ui->edAdress->setText(QStringLiteral("1"));
    ui->cbSpeed->setCurrentIndex(ui->cbSpeed->findText(QStringLiteral("19200")));
    ui->cbParity->setCurrentIndex(ui->cbParity->findText(QStringLiteral("Even")));
    if (ui->edManuf->isEnabled())
        ui->edManuf->setText(ModuleDateText(platform::Today()));
}

void TModPars::btCloseClick()
{
    // accept(), not reject(): closing by this button never asks about unwritten changes.
    accept();
}

bool TModPars::edNumberKeyPress(const QKeyEvent &event) const
{
    // True swallows the key, so only digits and control keys reach edNumber.
    return !IsDigitOrControlKey(event);
}

void TModPars::edManufExit()
{
    // Leaving is refused only when the text was edited and fails the field's input check; an
    // unedited field may be left as it is.
    if (!ui->edManuf->isModified() || ui->edManuf->hasAcceptableInput())
        return;
    QApplication::beep();
    // A click on a button of this dialog moved the focus: the refusal cancels that click.
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    // The focus has moved to a button of this dialog because it was pressed. Remembering it lets
    // eventFilter eat its release, so that click never fires.
    if (button && button->window() == this)
        interruptedButton = button;
    // Taken back once the focus change in progress has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ui->edManuf->setFocus();
            ShowTopLevelError(
                QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
            // A release the error box kept from the button never comes: stop waiting for it.
            if (interruptedButton)
                interruptedButton->setDown(false);
            // Cleared either way, so a later release of that button acts normally.
            interruptedButton = nullptr;
        },
        Qt::QueuedConnection);
}

bool TModPars::eventFilter(QObject *watched, QEvent *event)
{
    // Eating the release keeps the button from emitting clicked, and this is how the interrupted
    // click is cancelled.
    if (watched == interruptedButton && event->type() == QEvent::MouseButtonRelease) {
        interruptedButton->setDown(false);
        interruptedButton = nullptr;
        return true;
    }
    // When edNumberKeyPress returns true, the key is stopped before the field sees it.
    if (watched == ui->edNumber && event->type() == QEvent::KeyPress)
        return edNumberKeyPress(static_cast<const QKeyEvent &>(*event));
    if (watched == ui->edManuf) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Coming back after a refused exit keeps the text to go back to.
            if (!ui->edManuf->isModified())
                manufOnEnter = ui->edManuf->text();
            break;
        case QEvent::FocusOut: {
            // Only a move to another control of this dialog leaves the field; the error box
            // itself takes the focus away too.
            const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
            // Losing focus to another window, such as the error box, or to a popup does not count
            // as leaving the field.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                edManufExit();
            break;
        }
        case QEvent::KeyPress:
            // Escape on an edited field restores the text it had on focus-in and is consumed, so
            // it does not reach reject(). On an unedited field Escape passes through and closes
            // the dialog.
            if (static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape
                && ui->edManuf->isModified()) {
                ui->edManuf->setText(manufOnEnter);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
