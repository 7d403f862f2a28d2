// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QPalette>
#include <QTimer>
#include <QWidget>

#include <array>

class QLabel;
struct PollSample;

namespace Ui {
class TModuleStatusPanel;
}

// The module's live values on the main window: the current in microamperes with the two data
// status flags, and the two module status flags. Shows the last successful read until the next.
// Beside the current, the same value in milliamperes and, in the 4..20 mA input mode, in
// percent of span.
class TModuleStatusPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TModuleStatusPanel(QWidget *parent = nullptr);
    ~TModuleStatusPanel() override;

    // Reads registers 1024..1026 and shows them. A failed read raises ECommError before
    // anything on the panel changes.
    void RefreshModuleStatus();

    // Follows the poll and the supervision: while the link is lost the values and flags stay,
    // but look old (hatched, the value greyed) and tell the time of their read in a tooltip.
    // The next poll cycle that reads them again over a good link takes the look back.
    void ShowPollSample(const PollSample &sample);

private:
    void ShowScaledCurrent();
    void PaintScaledCurrent(const QDateTime &now);
    void tmScaledCurrentTimer();
    void ShowStale(bool old);
    std::array<QLabel *, 4> flagLabels() const;

    Ui::TModuleStatusPanel *ui;
    QPalette freshValuePalette;
    QColor scaledTextColour;
    // What the milliampere label is to show, so that an unchanged reading costs nothing.
    bool scaledShown = false;
    quint16 scaledValue = 0;
    quint16 scaledMode = 0;
    // The label follows the microampere field at most ten times a second: a change within
    // ScaledPaintGapMs of its last painting waits (`scaledDue`) for the next poll after that
    // time or for the timer, whichever comes first.
    bool scaledDue = false;
    QDateTime scaledPaintedAt;
    QTimer tmScaledCurrent { this };
    // The values were read since the last sample; their time is that sample's.
    bool readSinceSample = false;
    QDateTime lastRead;
    bool stale = false;
    QDateTime staleReadShown;
};
