// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/recordercontrol.h"

#include "common/csvdialect.h"
#include "common/guard.h"
#include "common/plaintip.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>

namespace {
// The %1 takes the local start time as yyyyMMdd-HHmmss, so names proposed a second apart differ.
const QString ProposedName = QStringLiteral("vk280-%1.csv");
const QString CsvFilter = QStringLiteral("CSV (*.csv);;Все файлы (*)");
// The width in pixels above which ShowProgress elides the file name in its middle.
constexpr int MaxNameWidth = 240;
} // namespace

// The label is created hidden under owner; the owner places it through statusLabel(), and
// miRecordClick and RecorderFailed show or hide it with the recording.
TRecorderControl::TRecorderControl(QWidget *owner)
    : QObject(owner)
    , owner(owner)
    , command(new QAction(QStringLiteral("&Запись в файл…"), this))
    , label(new QLabel(owner))
{
    command->setObjectName(QStringLiteral("miRecord"));
    command->setCheckable(true);
    label->setObjectName(QStringLiteral("lbRecord"));
    label->setTextFormat(Qt::PlainText);
    label->hide();
    // The checked state is read from the command rather than from the signal's argument. Toggles
    // made under a QSignalBlocker never reach miRecordClick.
    ConnectGuarded(command, &QAction::toggled, this,
                   [this] { miRecordClick(command->isChecked()); });
    // Each written line refreshes the count in the label.
    connect(&csv, &TCsvRecorder::LineWritten, this, &TRecorderControl::ShowProgress);
    connect(&csv, &TCsvRecorder::Failed, this, &TRecorderControl::RecorderFailed);
}

TRecorderControl::~TRecorderControl() = default;

// Every poll is passed on; the recorder drops it unless a file is open.
void TRecorderControl::AddSample(const PollSample &sample)
{
    csv.AddSample(sample);
}

// checked is the command's state after the toggle: false stops the recording and hides the label,
// true asks for a path and starts.
void TRecorderControl::miRecordClick(bool checked)
{
    if (!checked) {
        csv.Stop();
        label->hide();
        return;
    }
    // The proposed file goes in the home directory, named by the current local time.
    const QString proposed = QDir::home().filePath(
        ProposedName.arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = platform::SaveFileName({ owner, QStringLiteral("Запись в файл"), proposed,
                                                  CsvFilter, QStringLiteral("Recorder") });
    // An empty path means the dialog was cancelled. The command is then unchecked without a
    // message; when Start failed, the recorder's errorString() is shown as the reason.
    if (path.isEmpty() || !csv.Start(path, ToolCsvDialect())) {
        // Blocked so that unchecking does not re-enter miRecordClick and call Stop again.
        const QSignalBlocker blocker(command);
        command->setChecked(false);
        if (!path.isEmpty())
            ShowError(QStringLiteral("Не удалось начать запись в файл %1.\nПричина: %2")
                          .arg(QDir::toNativeSeparators(path), csv.errorString()));
        return;
    }
    // Fills in the name and a count of 0 before the first poll arrives.
    ShowProgress();
    label->show();
}

void TRecorderControl::ShowProgress()
{
    // A long name is shortened in its middle, so the main window's fixed width still holds the
    // count; the whole path is in the tooltip.
    const QString name = label->fontMetrics().elidedText(QFileInfo(csv.path()).fileName(),
                                                         Qt::ElideMiddle, MaxNameWidth);
    label->setText(QStringLiteral("Запись: %1, строк: %2").arg(name).arg(csv.lines()));
    label->setToolTip(PlainToolTip(QDir::toNativeSeparators(csv.path())));
}

// The recorder has already closed its file. This only brings the command and the label back in
// line with that.
void TRecorderControl::RecorderFailed(const QString &reason)
{
    {
        // The blocker lives only in this inner scope, so signals from the command resume before
        // the message is queued.
        const QSignalBlocker blocker(command);
        command->setChecked(false);
    }
    label->hide();
    const QString text = QStringLiteral("Запись в файл %1 остановлена.\nПричина: %2")
                             .arg(QDir::toNativeSeparators(csv.path()), reason);
    // The poll cycle that met the failure finishes first; the message waits in the queue.
    QMetaObject::invokeMethod(
        this, [this, text] { ShowError(text); }, Qt::QueuedConnection);
}

// The message box is parented to owner and offers only Ok.
void TRecorderControl::ShowError(const QString &text)
{
    platform::ShowMessageBox({ owner, text, QStringLiteral("VK280_View"), platform::MsgIcon::Error,
                               platform::MsgButtons::Ok, platform::MsgResult::Ok });
}
