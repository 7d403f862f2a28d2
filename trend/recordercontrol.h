// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor/pollsample.h"
#include "trend/csvrecorder.h"

#include <QObject>

class QAction;
class QLabel;
class QWidget;

// The menu command "Запись в файл…" and its status-bar label. Checking the command asks where
// to save and starts the recorder; unchecking it stops the recorder. While it records, the
// label shows the file name and the lines written. A failed write unchecks the command and
// shows why once the poll that met it has returned, so the poll cycle is never held up.
class TRecorderControl : public QObject
{
    Q_OBJECT
public:
    explicit TRecorderControl(QWidget *owner);
    ~TRecorderControl() override;

    QAction *action() const { return command; }
    QLabel *statusLabel() const { return label; }
    const TCsvRecorder &recorder() const { return csv; }

    void AddSample(const PollSample &sample);

private:
    void miRecordClick(bool checked);
    void ShowProgress();
    void RecorderFailed(const QString &reason);
    void ShowError(const QString &text);

    QWidget *owner;
    QAction *command;
    QLabel *label;
    TCsvRecorder csv;
};
