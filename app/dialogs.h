// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <utility>

// Shows a dialog modally for one showing: the timers are suspended before it is created and
// resumed after it has been destroyed, on every way out. `mayOpen` runs once the timers are
// suspended (a password question): when it gives false no dialog is created. `prepare` sees the
// dialog before its showing and `closed` after it, before it is destroyed. `arguments` follow
// the frame as the dialog's constructor arguments (what the frame hands it).
template<typename Dialog, typename Frame, typename MayOpen, typename Closed, typename Prepare,
         typename... Arguments>
void ShowModalDialogPrepared(Dialog *&instance, Frame *frame, MayOpen mayOpen, Closed closed,
                             Prepare prepare, Arguments &&...arguments)
{
    frame->SuspendTimers();
    struct Resume
    {
        Frame *frame;
        ~Resume() { frame->ResumeTimers(); }
    } resume { frame };
    if (!mayOpen())
        return;
    struct Release
    {
        Dialog *&instance;
        ~Release() { instance = nullptr; }
    };
    auto dialog = std::make_unique<Dialog>(frame, std::forward<Arguments>(arguments)...);
    instance = dialog.get();
    Release release { instance };
    prepare(*dialog);
    dialog->exec();
    closed(std::as_const(*dialog));
}

template<typename Dialog, typename Frame, typename MayOpen, typename Closed, typename... Arguments>
void ShowModalDialog(Dialog *&instance, Frame *frame, MayOpen mayOpen, Closed closed,
                     Arguments &&...arguments)
{
    ShowModalDialogPrepared(
        instance, frame, mayOpen, closed, [](Dialog &) {}, std::forward<Arguments>(arguments)...);
}

template<typename Dialog, typename Frame> void ShowModalDialog(Dialog *&instance, Frame *frame)
{
    ShowModalDialog(
        instance, frame, [] { return true; }, [](const Dialog &) {});
}
