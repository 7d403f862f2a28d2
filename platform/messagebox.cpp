// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messagebox.h"

#include <QStringList>

#include <cstdio>

namespace platform {
namespace {
MessageBoxHook &hook()
{
    static MessageBoxHook instance;
    return instance;
}

MessageBoxHook &presenter()
{
    static MessageBoxHook instance;
    return instance;
}
} // namespace

MsgResult ShowMessageBox(const MessageBoxRequest &request)
{
    // The hook goes before the presenter, so a test can answer boxes even after the window's
    // presenter is installed.
    if (hook())
        return hook()(request);
    if (presenter())
        return presenter()(request);
    // With a caption the line reads "caption: text", as in "Порт: нет доступа".
    const QString line = request.caption.isEmpty()
        ? MessageBoxLine(request.text)
        : request.caption + QStringLiteral(": ") + MessageBoxLine(request.text);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    return request.defaultButton;
}

void SetMessageBoxPresenter(MessageBoxHook newPresenter)
{
    presenter() = std::move(newPresenter);
}

void SetMessageBoxHook(MessageBoxHook newHook)
{
    hook() = std::move(newHook);
}

QString MessageBoxLine(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();
    // Blank and whitespace-only lines drop out, so "a\n\n  b " becomes "a b".
    lines.removeAll(QString());
    return lines.join(u' ');
}

} // namespace platform
