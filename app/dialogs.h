#pragma once

#include <memory>

// Shows a dialog modally for one showing: the timers are suspended before it is created and
// resumed after it has been destroyed, on every way out.
template<typename Dialog, typename Frame> void ShowModalDialog(Dialog *&instance, Frame *frame)
{
    frame->SuspendTimers();
    struct Resume
    {
        Frame *frame;
        ~Resume() { frame->ResumeTimers(); }
    } resume { frame };
    struct Release
    {
        Dialog *&instance;
        ~Release() { instance = nullptr; }
    };
    auto dialog = std::make_unique<Dialog>(frame);
    instance = dialog.get();
    Release release { instance };
    dialog->exec();
}
