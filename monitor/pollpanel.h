// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/timer.h"
#include "monitor/pollsample.h"

#include <QFrame>

#include <functional>

class QCheckBox;
class TConnectionStatus;

namespace Ui {
class TPollPanel;
}

// What a poll cycle and the supervision refresh on the other panels; each refresh raises
// ECommError when its read fails. PollSampled hears the outcome of every poll cycle, every
// failed probe and every return that failed; a return that succeeds reads no live values and
// leaves the next poll to end the outage.
struct PollTargets
{
    std::function<void()> RefreshModuleStatus;
    std::function<void()> RefreshHartModemStatus;
    std::function<void()> RefreshOperatingParams;
    PollSampleSink PollSampled;
};

// Polling and link supervision. Polling reads the live registers at the period the engineer
// sets; supervision probes the module whenever polling is off, notices a lost link, keeps
// probing until the module answers, reloads the operating parameters and resumes polling if it
// had been on. At most one of the two timers runs because of the check boxes.
class TPollPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPollPanel(QWidget *parent = nullptr);
    ~TPollPanel() override;

    void wire(TConnectionStatus *indicator, PollTargets targets);

    QCheckBox *cbUseHotlink() const;
    QCheckBox *chbPoll() const;

    void chbPollClick();
    void cbUseHotlinkClick();
    void SetPolling(bool resume);
    void btPollClick();
    void tmPollTimer();
    void tmLinkTimer();
    // Returns true when the key reaches the field.
    bool edPollKeyPress(const QKeyEvent &key);
    void edPollExit();

    Timer tmPoll;
    Timer tmLink;
    // Whether polling was on when the last poll cycle failed; cleared by the engineer's untick
    // and by the resume it was kept for.
    bool pollingWasOn = false;
    // Set by a failed probe until a return has completed, whatever the lamp shows meanwhile.
    bool linkLost = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool LinkProbe();
    void Sampled(bool linkGood);

    Ui::TPollPanel *ui;
    TConnectionStatus *indicator = nullptr;
    PollTargets targets;
};
