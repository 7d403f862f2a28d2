#pragma once

#include <QString>

#include <functional>

// Writes the port line of the main window's status bar: the settings in force, open or not.
using ShowPortStateFn = std::function<void(bool open)>;

// Tries a port setting by re-opening the port. When the port opens the setting is put in
// force, shown through `showPortState` and saved; when it does not, the port in force is
// re-opened and nothing is kept. Used by the port dialog and by the bus scan's choice of a
// module.
bool ChangePortSettings(const QString &port, qint32 baud, quint8 parity, quint8 station,
                        const ShowPortStateFn &showPortState);
