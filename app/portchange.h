#pragma once

#include <QString>

// Tries a port setting by re-opening the port. When the port opens the setting is put in
// force, shown in the port line and saved; when it does not, the port in force is re-opened
// and nothing is kept. Used by the port dialog and by the bus scan's choice of a module.
bool ChangePortSettings(const QString &port, qint32 baud, quint8 parity, quint8 station);
