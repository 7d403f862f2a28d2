// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The engineer sees the tool is busy while a step's module work blocks it.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
