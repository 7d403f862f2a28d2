// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/frmmain.h"

#include "messageboxes.h"
#include "simprocess.h"
#include "tempexecutable.h"

#include <QList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// The main window over the real link library and one vk280-sim on a pty of its own, reached
// through the default port COM1 as on a first start. The tool starts from its start-up state
// in a private executable folder; message boxes are answered and its waits recorded, not slept.
// Made for one test function: create it in init(), destroy it in cleanup().
class SimWindowFixture
{
    // Bound before `exe` makes the tool believe it runs from another folder. Why the library did
    // not bind; nothing when it did.
    std::optional<QString> bindFailure;
    QString error;

public:
    SimWindowFixture();
    ~SimWindowFixture();
    SimWindowFixture(const SimWindowFixture &) = delete;
    SimWindowFixture &operator=(const SimWindowFixture &) = delete;

    // Starts the sim and shows the main window connected to it. False, with the reason in
    // errorString(), when the library did not bind or the sim or the window did not come up.
    bool start();
    // Shows a new main window in place of the one shown: it reads the settings file and opens
    // its port anew (the sim is started or stopped by the test through `sim`).
    bool showWindow();
    QString errorString() const { return error; }

    // A control command on the sim's socket; fails the test unless the sim answers "ok".
    void command(const QString &line) const;
    // How many lines the sim has logged so far: sim.transactions(mark()) later tells what went
    // over the line in between.
    qsizetype mark() const { return sim.logLines().size(); }

    // The sim's pty link, control socket and log; free for the test's own files too.
    QTemporaryDir dir;
    SimProcess sim;
    TempExecutable exe;
    MessageBoxes boxes;
    QList<unsigned> sleeps;
    std::unique_ptr<TfrmMain> window;
};
