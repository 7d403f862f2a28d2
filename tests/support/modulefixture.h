// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/inprocesslink.h"

#include <QList>

#include <string>
#include <vector>

// A virtual module bound in-process as the link library, for window tests. Starts from the
// state the tool has at start-up: default link settings, a zero-filled module image, the port
// open. Waits of the tool are recorded and advance the module's clock instead of sleeping.
class ModuleFixture
{
public:
    ModuleFixture();
    ~ModuleFixture();
    ModuleFixture(const ModuleFixture &) = delete;
    ModuleFixture &operator=(const ModuleFixture &) = delete;

    sim::InProcessLink link;
    QList<unsigned> sleeps;

    sim::VirtualModule &module() { return link.module(); }
    // A control command as on the virtual module's socket, e.g. "silence on"; fails the test
    // when the module refuses it.
    void command(const std::string &line);
    // Pins a register to a value, past the module's access rules.
    void poke(quint16 reg, quint16 value);

    // The invoke_modb calls since the last clear, as "R1024x3" / "W272x3" / "F5" words.
    QStringList transactions() const;
    // The time-outs given to SetTout since the last clear.
    QList<int> timeouts() const;
    void clear();
};
