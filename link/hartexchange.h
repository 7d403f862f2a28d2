// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <span>

// Whether the module's HART reply registers answer the last command the tool sent. The module
// keeps its previous reply readable while the modem is busy with a new exchange and reports
// ready (register 768) once the new reply is in; a reply read before the modem reported ready
// after the send may therefore belong to an earlier command, and is not decoded.
class HartExchange
{
public:
    // Sends the request held in ModuleImage. Once the request header is written the module may
    // act on what follows whether or not its acknowledgement arrives, so a failure after that
    // first write leaves no command known: the reply registers may hold either answer.
    void Send();

    // A read of register 768, whoever made it.
    void ModemStateRead(quint16 state);

    // The command of the last completed send.
    std::optional<quint8> Command() const;
    // The modem has reported ready since that send: the reply registers hold its answer.
    bool ReplyIn() const;

    // The decoded line for a reply read from the registers; `replyInAtRead` is ReplyIn() as it
    // stood before the read began. Only such a reply is decoded; otherwise the line says why not.
    QString Decoded(bool replyInAtRead, std::span<const quint8> data, quint16 status) const;

private:
    enum class Known {
        // No command sent in this run.
        Nothing,
        // A send broke off after its first write.
        Unsure,
        // The last send completed.
        Sent,
    };
    // A port opened since the send may lead to another module: its reply registers answer
    // nothing this tool knows of.
    bool portReopened() const;

    Known known = Known::Nothing;
    quint64 sentOnOpening = 0;
    quint8 command = 0;
    bool replyIn = false;
};
