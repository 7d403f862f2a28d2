// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messageboxwindow.h"

#include "platform/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <memory>

namespace platform {
namespace {
// Error maps to Qt's Critical icon. None, and any value not listed, show no icon.
QMessageBox::Icon toQt(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Ok, and any value not listed, offer the single Ok button.
QMessageBox::StandardButtons toQt(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton toQt(MsgResult result)
{
    switch (result) {
    case MsgResult::Cancel:
        return QMessageBox::Cancel;
    case MsgResult::Yes:
        return QMessageBox::Yes;
    case MsgResult::No:
        return QMessageBox::No;
    case MsgResult::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// exec() returns the standard button pressed. Escape or the window's close box give another value,
// which falls to the default branch. A YesNo box maps that to No, an Ok box to Ok, and OkCancel
// and YesNoCancel to Cancel.
MsgResult fromQt(int button, MsgButtons offered)
{
    switch (button) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        // The close box counts as Cancel where there is one, as No otherwise.
        return offered == MsgButtons::YesNo
            ? MsgResult::No
            : (offered == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel);
    }
}

MsgResult showWindow(const MessageBoxRequest &request)
{
    std::unique_ptr<QApplication> temporary;
    // With no QApplication object yet, a temporary one is made for this box and destroyed on
    // return. argc and argv are static because QApplication needs them to stay valid for as long
    // as it lives.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        static int argc = 1;
        static char name[] = "VK280_View";
        static char *argv[] = { name, nullptr };
        temporary = std::make_unique<QApplication>(argc, argv);
    }
    QMessageBox box(toQt(request.icon), request.caption, request.text, toQt(request.buttons),
                    request.owner);
    // Port and file names, module texts and system errors go into boxes: never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(toQt(request.defaultButton));
    // Custom captions apply only when the box has that button and the request gives a text;
    // otherwise Qt's standard caption stays.
    if (QAbstractButton *yes = box.button(QMessageBox::Yes); yes && !request.yesText.isEmpty())
        yes->setText(request.yesText);
    if (QAbstractButton *no = box.button(QMessageBox::No); no && !request.noText.isEmpty())
        no->setText(request.noText);
    return fromQt(box.exec(), request.buttons);
}
} // namespace

void InstallMessageBoxWindows()
{
    // Installs windows as the presenter; a test hook set through SetMessageBoxHook still goes
    // first.
    SetMessageBoxPresenter(showWindow);
}

} // namespace platform
