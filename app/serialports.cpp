// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/serialports.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace {
// A function-local static is made on first use and shared by AvailableSerialPorts and
// SetSerialPortLister. It starts empty, so the system's ports are listed until a lister is set.
SerialPortLister &installedLister()
{
    static SerialPortLister lister;
    return lister;
}

// ttyUSB2 before ttyUSB10: the number at the end counts as a number.
bool byName(const SerialPortEntry &a, const SerialPortEntry &b)
{
    // This splits a name into its prefix and trailing number: "ttyUSB10" gives ("ttyUSB", 10), and
    // "ttyS" gives ("ttyS", 0), since an empty string converts to 0. Pairs compare the prefix
    // first, then the number.
    const auto split = [](const QString &name) {
        qsizetype digits = name.size();
        while (digits > 0 && name[digits - 1].isDigit())
            --digits;
        return std::pair { name.left(digits), name.mid(digits).toULongLong() };
    };
    return split(a.name) < split(b.name);
}

QList<SerialPortEntry> systemPorts()
{
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append({ info.systemLocation(), info.description() });
    // The by-id names stay the same whichever order adapters were plugged in.
    return WithStableNames(ports, QStringLiteral("/dev/serial/by-id"));
}
} // namespace

// Each by-id link is listed, in the directory's name order, after all the sorted system ports. A
// port reached through a link thus appears twice: once by its system path and once by the link. A
// link whose target matches no listed port is still kept, described by its target path alone.
QList<SerialPortEntry> WithStableNames(QList<SerialPortEntry> ports, const QString &stableNames)
{
    std::sort(ports.begin(), ports.end(), byName);
    const QFileInfoList links
        = QDir(stableNames).entryInfoList(QDir::System | QDir::Files, QDir::Name);
    QList<SerialPortEntry> stable;
    for (const QFileInfo &link : links) {
        // This resolves the whole link chain. It is empty when the target does not exist, so a
        // dangling link is skipped.
        const QString target = link.canonicalFilePath();
        if (target.isEmpty())
            continue;
        const auto device
            = std::find_if(ports.cbegin(), ports.cend(),
                           [&](const SerialPortEntry &p) { return p.name == target; });
        QString description = target;
        if (device != ports.cend() && !device->description.isEmpty())
            description = device->description + QStringLiteral(", ") + target;
        stable.append({ link.absoluteFilePath(), description });
    }
    return ports + stable;
}

QList<SerialPortEntry> AvailableSerialPorts()
{
    // An empty std::function tests false, so after SetSerialPortLister({}) the system's ports come
    // back.
    return installedLister() ? installedLister()() : systemPorts();
}

void SetSerialPortLister(SerialPortLister lister)
{
    installedLister() = std::move(lister);
}
