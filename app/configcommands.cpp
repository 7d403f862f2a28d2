// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/configcommands.h"

#include "app/dialogs.h"
#include "app/frmmain.h"
#include "app/servicepassword.h"
#include "config/configfile.h"
#include "config/configwindow.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/versioninfo.h"

namespace {

// The file dialogs' filter in Qt's syntax: module configuration files first, then all files, the
// two entries split by ";;".
const QString Filter = QStringLiteral("Конфигурация модуля (*.json);;Все файлы (*)");
// The open and save dialogs below are both given this same key.
const QString FolderKey = QStringLiteral("Config");

// Holds the main window's timers for the life of a scope: they are suspended in the constructor
// and resumed in the destructor, so a return or an exception in between still restarts them.
// Copying is deleted so that one hold resumes only once.
struct TimersHeld
{
    explicit TimersHeld(TfrmMain &frame)
        : frame(frame)
    {
        frame.SuspendTimers();
    }
    ~TimersHeld() { frame.ResumeTimers(); }
    TimersHeld(const TimersHeld &) = delete;
    TimersHeld &operator=(const TimersHeld &) = delete;
    TfrmMain &frame;
};

// Holds the timers only while the file is chosen and both configurations are read. The block
// closes before ShowModalDialogPrepared suspends the timers again, because suspension is not
// counted: one resume inside a held stretch would restart the timers early.
void ShowWindow(TfrmMain &frame, TConfigModule::Mode mode, const QString &caption)
{
    QString path;
    ModuleConfig file;
    ModuleConfig module;
    {
        TimersHeld held(frame);
        path = platform::OpenFileName({ &frame, caption, QString(), Filter, FolderKey });
        // An empty path means the file dialog was cancelled: nothing is read and no window opens.
        if (path.isEmpty())
            return;
        file = LoadConfigFile(path);
        module = ReadModuleConfig();
    }
    // The window always opens and nothing is done after it closes; `prepare` gives it the mode,
    // the path, both configurations and AskServicePassword before it is shown.
    ShowModalDialogPrepared(
        ConfigModule, &frame, [] { return true; }, [](const TConfigModule &) {},
        [&](TConfigModule &dialog) { dialog.setup(mode, path, file, module, AskServicePassword); });
}

} // namespace

void SaveModuleConfigCommand(TfrmMain &frame)
{
    // The hold lasts to the end of the function, over the file dialog, the read, the write and the
    // message box.
    TimersHeld held(frame);
    const QString path
        = platform::SaveFileName({ &frame, QStringLiteral("Сохранить конфигурацию модуля"),
                                   QStringLiteral("vk280-config.json"), Filter, FolderKey });
    if (path.isEmpty())
        return;
    ModuleConfig config = ReadModuleConfig();
    // The tool field is left empty when the version resource has no FileVersion entry.
    config.tool = platform::VersionString(QStringLiteral("FileVersion")).value_or(QString());
    config.saved = platform::Now();
    SaveConfigFile(path, config);
    platform::ShowMessageBox({ &frame,
                               QStringLiteral("Конфигурация модуля сохранена в файл\n%1").arg(path),
                               QString(), platform::MsgIcon::Information });
}

void CompareModuleConfigCommand(TfrmMain &frame)
{
    ShowWindow(frame, TConfigModule::Mode::Compare, QStringLiteral("Сравнить с модулем"));
}

void ApplyModuleConfigCommand(TfrmMain &frame)
{
    ShowWindow(frame, TConfigModule::Mode::Apply, QStringLiteral("Записать конфигурацию в модуль"));
}
