// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/networkport.h"

namespace {
// Both prefixes are matched in any case; NetworkPortName always writes them in lower case.
const QString modbusTcpPrefix = QStringLiteral("tcp:");
const QString rtuOverTcpPrefix = QStringLiteral("rtu-tcp:");

// Accepts 1 to 5 digits with no leading zero, up to 65535. So "502" passes, while "0", "0502" and
// "65536" fail.
bool isPortNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 5 || text.front() < u'1' || text.front() > u'9')
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return text.toInt() <= 65535;
}

bool isHostText(const QString &host)
{
    if (host.isEmpty())
        return false;
    for (QChar c : host) {
        if (c.unicode() <= u' ' || c.unicode() == 0x7F || c == u'/' || c == u'[' || c == u']'
            || c.unicode() > 0x7E)
            return false;
    }
    return true;
}
} // namespace

bool IsNetworkPortName(const QString &name)
{
    return name.startsWith(modbusTcpPrefix, Qt::CaseInsensitive)
        || name.startsWith(rtuOverTcpPrefix, Qt::CaseInsensitive);
}

std::optional<NetworkPort> ParseNetworkPortName(const QString &name)
{
    NetworkPort result;
    QString rest;
    if (name.startsWith(modbusTcpPrefix, Qt::CaseInsensitive)) {
        rest = name.mid(modbusTcpPrefix.size());
    } else if (name.startsWith(rtuOverTcpPrefix, Qt::CaseInsensitive)) {
        result.framing = NetworkPort::Framing::RtuOverTcp;
        rest = name.mid(rtuOverTcpPrefix.size());
    } else {
        return std::nullopt;
    }
    // The last colon is taken, so colons inside a bracketed IPv6 host stay with the host. For
    // "tcp:[fe80::1]:4001" the rest is "[fe80::1]:4001" and the port is "4001".
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon < 0 || !isPortNumber(rest.mid(colon + 1)))
        return std::nullopt;
    QString host = rest.left(colon);
    // The brackets are stripped and must have enclosed a colon, so "[plc]:502" is rejected.
    if (host.size() >= 2 && host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
        if (!host.contains(u':'))
            return std::nullopt;
    } else if (host.contains(u':')) {
        // An IPv6 address needs its brackets, or its last group would pass for the port.
        return std::nullopt;
    }
    if (!isHostText(host))
        return std::nullopt;
    result.host = host;
    // isPortNumber has already limited the text to 1..65535, so toUInt's result fits quint16.
    result.port = quint16(rest.mid(colon + 1).toUInt());
    return result;
}

QString NetworkPortName(const NetworkPort &port)
{
    // An IPv6 host gets its brackets back, so the name parses again to the same host and port.
    const QString host = port.host.contains(u':') ? u'[' + port.host + u']' : port.host;
    return (port.framing == NetworkPort::Framing::ModbusTcp ? modbusTcpPrefix : rtuOverTcpPrefix)
        + host + u':' + QString::number(port.port);
}
