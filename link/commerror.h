// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/exception.h"

#include <QString>
#include <QStringView>

#include <array>

struct KalvexFailure;

// A register access that failed on every try. Carries only its message; the result code that
// caused it is not kept.
class ECommError : public Exception
{
public:
    using Exception::Exception;
};

// The link result code for no answer, or only part of one, within the time-out.
inline constexpr qint32 LinkNoAnswer = 14;
// The link result code for a reply whose CRC did not hold.
inline constexpr qint32 LinkCrcError = 17;
// Our link library's code for a device that failed or went away (an adapter pulled); another
// library may mean something else by it.
inline constexpr qint32 LinkDeviceFailure = 20;

// The module's Modbus exception replies 1..8, as the engineer reads them.
inline constexpr std::array<QStringView, 8> ModbusExceptionTexts {
    u"Недопустимая функция",
    u"Недопустимый адрес данных",
    u"Недопустимое значение данных",
    u"Сбой устройства",
    u"Подтверждение",
    u"Устойство занято",
    u"Отрицательное подтверждение",
    u"Ошибка памяти",
};

// The message of ECommError for a link result code. Codes the library does not define
// (0 and below, 9..13, above 17) read as an unknown link error. With a library that describes
// its failures (ours), the port not open (19) and the device gone (20) are told on a second
// line; the maker's library gives those codes no meaning.
QString CommErrorText(qint32 code);

// The message of a register access that failed with `code`: CommErrorText, and under no answer
// and an unknown link error a line with what was asked (LinkSettingsText), so the engineer can
// see at once whether the tool looked in the wrong place.
QString LinkErrorText(qint32 code);

// The port, speed, parity and station in force, e.g. "Порт COM1, 19200 бод, Even, адрес 1";
// for a gateway "Шлюз tcp:10.0.0.5:502, адрес 1" (speed and parity are the gateway's).
QString LinkSettingsText();

// Why a port could not be opened, as the engineer reads it, with what usually helps: one line
// for the line under "Невозможно открыть <port>".
QString LinkFailureText(const KalvexFailure &failure);
