// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/timer.h"

#include <QWidget>

namespace Ui {
class TTrafficMonitor;
}

class TrafficModel;
struct TrafficRecord;

// "Журнал обмена": every register transaction the link layer makes, with counters above it.
// It records while it is shown and not paused; hidden or paused, nothing listens to the link.
// What came in is shown at most every RefreshPeriod, so a fast poll is not slowed by painting.
class TTrafficMonitor : public QWidget
{
    Q_OBJECT
public:
    // Rows kept: the oldest go when more come.
    static constexpr int RingRows = 10000;
    static constexpr int RefreshPeriod = 100;

    explicit TTrafficMonitor(QWidget *owner = nullptr, int ringRows = RingRows);
    ~TTrafficMonitor() override;

    const TrafficModel &model() const { return *model_; }

    // Shows the records that came in since the last refresh, and the counters.
    void tmRefreshTimer();
    Timer tmRefresh;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void btPauseClick();
    void btClearClick();
    void btSaveClick();

    void listen(bool on);
    void record(const TrafficRecord &record);
    void showCounters();

    Ui::TTrafficMonitor *ui;
    TrafficModel *model_;
    bool listening = false;
};

// Creates the window once for `owner`, then shows it and brings it to the front.
TTrafficMonitor *ShowTrafficMonitor(QWidget *owner);
