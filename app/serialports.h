// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

// A serial device present now, as the port dialog offers it: its path, which is what the
// settings keep, and the adapter's own description (e.g. "FT232R USB UART"), which may be empty.
struct SerialPortEntry
{
    QString name;
    QString description;
};

using SerialPortLister = std::function<QList<SerialPortEntry>()>;

// The serial devices that exist now: the ports the system reports (USB adapters, on-board
// ports that answer) in the order of their names, then their stable /dev/serial/by-id names.
QList<SerialPortEntry> AvailableSerialPorts();

// The system's `ports` in the order of their names (ttyUSB2 before ttyUSB10), then the links in
// `stableNames` (/dev/serial/by-id) that lead to a device, each described by that device.
QList<SerialPortEntry> WithStableNames(QList<SerialPortEntry> ports, const QString &stableNames);

// Tests list their own devices instead of the system's; an empty lister restores the system's.
void SetSerialPortLister(SerialPortLister lister);
