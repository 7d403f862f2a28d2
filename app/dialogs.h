#pragma once

#include <memory>
#include <utility>

// Shows a dialog modally for one showing: the timers are suspended before it is created and
// resumed after it has been destroyed, on every way out. `mayOpen` runs once the timers are
// suspended (a password question): when it gives false no dialog is created. `closed` sees the
// dialog after its showing, before it is destroyed. `make` creates the dialog, handing it what it
// needs from the frame.
template<typename Dialog, typename Frame, typename Make, typename MayOpen, typename Closed>
void ShowModalDialogMade(Dialog *&instance, Frame *frame, Make make, MayOpen mayOpen, Closed closed)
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
    std::unique_ptr<Dialog> dialog = make();
    instance = dialog.get();
    Release release { instance };
    dialog->exec();
    closed(std::as_const(*dialog));
}

template<typename Dialog, typename Frame, typename MayOpen, typename Closed>
void ShowModalDialog(Dialog *&instance, Frame *frame, MayOpen mayOpen, Closed closed)
{
    ShowModalDialogMade(
        instance, frame, [frame] { return std::make_unique<Dialog>(frame); }, mayOpen, closed);
}

template<typename Dialog, typename Frame> void ShowModalDialog(Dialog *&instance, Frame *frame)
{
    ShowModalDialog(
        instance, frame, [] { return true; }, [](const Dialog &) {});
}
