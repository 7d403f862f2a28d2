// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hartexchange.h"

#include "link/hartdecode.h"
#include "link/hartio.h"
#include "link/linklibrary.h"
#include "link/moduleimage.h"

namespace {
QString stale(const QString &why)
{
    return QStringLiteral("нет расшифровки: ответ может относиться к прежней команде — ") + why;
}
} // namespace

void HartExchange::Send()
{
    // The callback runs only once the header write succeeds; if a later write throws, the lines
    // below are skipped and the state stays Unsure until a send completes.
    SendHartCommand([this] {
        known = Known::Unsure;
        replyIn = false;
    });
    // Reached only after every write succeeds. Clearing replyIn makes a ready state read before
    // this send not count, and the opening count is kept to notice a reopen.
    known = Known::Sent;
    sentOnOpening = PortOpenings();
    command = quint8(ModuleImage.commandNumber);
    replyIn = false;
}

void HartExchange::ModemStateRead(quint16 state)
{
    // Only the two low bits are tested, and once set, replyIn stays true until the next Send
    // clears it.
    if ((state & ModemStateMask) == ModemReady)
        replyIn = true;
}

bool HartExchange::portReopened() const
{
    // Any change in PortOpenings since the send counts, whatever the number of openings in
    // between.
    return known == Known::Sent && sentOnOpening != PortOpenings();
}

std::optional<quint8> HartExchange::Command() const
{
    if (known != Known::Sent || portReopened())
        return std::nullopt;
    return command;
}

bool HartExchange::ReplyIn() const
{
    return known == Known::Sent && !portReopened() && replyIn;
}

QString HartExchange::Decoded(bool replyInAtRead, std::span<const quint8> data,
                              quint16 status) const
{
    switch (known) {
    case Known::Nothing:
        return DecodeHartReply(std::nullopt, data, status);
    case Known::Unsure:
        return stale(QStringLiteral("отправка последней команды прервалась, и неизвестно, "
                                    "выполнил ли её модуль"));
    case Known::Sent:
        break;
    }
    if (portReopened())
        return stale(QStringLiteral("порт открыт заново после её отправки, и ответ может быть "
                                    "от другого модуля"));
    // The caller's snapshot decides: a ready state that arrives during the read sets replyIn but
    // is still refused and gets the message below.
    if (replyInAtRead)
        return DecodeHartReply(command, data, status);
    if (replyIn)
        return stale(QStringLiteral("модем сообщил о готовности только после чтения; "
                                    "считайте данные ещё раз"));
    return stale(QStringLiteral("модем ещё не сообщил о готовности после её отправки"));
}
