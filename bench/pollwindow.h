// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's main window polling a module, driven cycle by cycle.
#pragma once

#include <QString>

#include <memory>

class TfrmMain;
class TPollPanel;

class PollWindow
{
public:
    // Creates and shows the main window as the tool does at start: it loads the settings,
    // opens its port, reads the operating parameters and probes once. Then both timers are
    // stopped, so that only the cycles run here reach the module.
    PollWindow();
    ~PollWindow();
    PollWindow(const PollWindow &) = delete;
    PollWindow &operator=(const PollWindow &) = delete;

    // Whether the window was shown within a few seconds.
    bool isShown() const;
    // One poll cycle as a tick of the poll timer runs it ("Опросить"), then the paints it left
    // for the event loop. False when the cycle failed: the window then hands over to the link
    // supervision, which switches its timer on.
    bool cycle();
    // The current value the window shows.
    QString shownCurrent() const;
    // Saves a picture of the window as the screen shows it now, e.g. to PNG.
    bool grab(const QString &path) const;

private:
    std::unique_ptr<TfrmMain> window;
    TPollPanel *panel;
};
