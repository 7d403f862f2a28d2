#pragma once

#include <memory>
#include <utility>

// Shows a dialog modally for one showing: the timers are suspended before it is created and
// resumed after it has been destroyed, on every way out. `mayOpen` runs once the timers are
// suspended (a password question): when it gives false no dialog is created. `closed` sees the
// dialog after its showing, before it is destroyed; `prepare` sees it before its showing.
template<typename Dialog, typename Frame, typename MayOpen, typename Closed, typename Prepare>
void ShowModalDialog(Dialog *&instance, Frame *frame, MayOpen mayOpen, Closed closed,
                     Prepare prepare)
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
    auto dialog = std::make_unique<Dialog>(frame);
    instance = dialog.get();
    Release release { instance };
    prepare(*dialog);
    dialog->exec();
    closed(std::as_const(*dialog));
}

template<typename Dialog, typename Frame, typename MayOpen, typename Closed>
void ShowModalDialog(Dialog *&instance, Frame *frame, MayOpen mayOpen, Closed closed)
{
    ShowModalDialog(instance, frame, mayOpen, closed, [](Dialog &) {});
}

template<typename Dialog, typename Frame> void ShowModalDialog(Dialog *&instance, Frame *frame)
{
    ShowModalDialog(
        instance, frame, [] { return true; }, [](const Dialog &) {});
}
