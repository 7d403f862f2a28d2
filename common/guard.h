// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/errordisplay.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

// Runs one piece of a UI handler so that no error crosses back into Qt's event loop: what the
// handler leaves unhandled goes to the top-level error display, and the tool goes on.
template<typename Body> void RunGuarded(Body &&body) noexcept
{
    try {
        body();
    } catch (const std::exception &error) {
        ShowTopLevelError(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowTopLevelError(QStringLiteral("Неизвестная ошибка"));
    }
}

// Connects a signal to a handler (a member function taking no arguments, or any callable
// taking none) that runs inside RunGuarded.
template<typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection ConnectGuarded(Sender *sender, Signal signal, Receiver *receiver,
                                       Handler handler)
{
    if constexpr (std::is_member_function_pointer_v<Handler>)
        return QObject::connect(sender, signal, receiver, [receiver, handler] {
            RunGuarded([&] { std::invoke(handler, receiver); });
        });
    else
        return QObject::connect(sender, signal, receiver,
                                [handler] { RunGuarded([&] { handler(); }); });
}
