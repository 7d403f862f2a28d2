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

// Tests list their own devices instead of the system's; an empty lister restores the system's.
void SetSerialPortLister(SerialPortLister lister);
