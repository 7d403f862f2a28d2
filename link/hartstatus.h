// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The reply status word of a HART exchange (register 399): the slave's response code in the low
// byte, its field device status in the high byte, all ones when no slave answered.

enum class HartOutcome {
    // No slave answered.
    NoAnswer,
    // The slave could not read the request (response code with bit 7 set).
    CommunicationError,
    // The slave refused or failed the command: its data are not the command's answer.
    Error,
    // The slave carried the command out and warns about something.
    Warning,
    // The slave carried the command out.
    Success,
};

HartOutcome ClassifyHartStatus(quint16 status);

// "код ответа 64 — команда не реализована"; a code whose meaning depends on the command, and a
// code without a public meaning, are named by their class.
QString HartResponseCodeText(quint8 code, quint8 command);
// The bits of a communication error in words, e.g. "ошибка контрольной суммы (0x88)".
QString HartCommunicationErrorText(quint8 code);
// The set bits of the field device status byte in words, most severe first; empty for 0.
QString HartDeviceStatusText(quint8 status);
