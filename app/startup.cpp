// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/frmmain.h"
#include "common/errordisplay.h"
#include "common/lazyicons.h"
#include "common/screenfit.h"
#include "link/linklibrary.h"
#include "monitor/pollpanel.h"
#include "platform/inputdrop.h"
#include "platform/messageboxwindow.h"
#include "platform/oserror.h"
#include "platform/translations.h"
#include "platform/versioninfo.h"
#include "service/password.h"
#include "service/programicon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>

namespace {
QString versionString(const char *key)
{
    return platform::VersionString(QString::fromLatin1(key)).value_or(QString());
}

// The options of the command line; what it returns is --poll.
QCommandLineOption addOptions(QCommandLineParser &options)
{
    options.setApplicationDescription(versionString("Comments"));
    options.addHelpOption();
    options.addVersionOption();
    // For a bench or a demo that should show live values without a click.
    const QCommandLineOption poll(QStringLiteral("poll"),
                                  QStringLiteral("Start with polling on (\"Опрашивать через\")."));
    options.addOption(poll);
    return poll;
}

// --help and --version answer on the terminal before the link library is bound or a display is
// opened, so that both work where the tool cannot start (no display, a library missing). The
// exit code when one of them answered. Options meant for the toolkit are not known yet here;
// the full check of the command line follows once the window system is up.
std::optional<int> answerInformationOptions(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser options;
    addOptions(options);
    options.parse(arguments);
    if (options.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(versionString("ProductName")),
                    qPrintable(versionString("FileVersion")));
        return 0;
    }
    if (options.isSet(QStringLiteral("help"))) {
        // The usage line takes the program's name from the application object.
        std::optional<QCoreApplication> commandLine;
        if (!QCoreApplication::instance())
            commandLine.emplace(argc, argv);
        std::fputs(options.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    return std::nullopt;
}
} // namespace

int RunVK280View(int &argc, char **argv)
{
    if (const std::optional<int> answered = answerInformationOptions(argc, argv))
        return *answered;
    platform::InstallMessageBoxWindows();
    platform::IgnoreFileSizeSignal();
    if (!LoadLinkLibrary())
        return -1;

    QApplication application(argc, argv);
    // Before any widget is made: no picture is read from a file until one is drawn.
    InstallLazyStandardIcons();
    platform::InstallInputDrop(application);
    InstallScreenFit(application);
    QApplication::setWindowIcon(ProgramIcon());
    // Without Qt's translation installed the tool still runs; only Qt's own buttons and the
    // file dialog then speak English.
    platform::InstallQtTranslations();
    QCommandLineParser options;
    const QCommandLineOption poll = addOptions(options);
    options.process(application);

    TfrmMain window(TfrmMain::StartupRead::AsPortOpens);
    window.show();
    // Lives hidden for the whole run, so what was typed into it stays between showings. Made
    // once the main window is on its way to the screen, which need not wait for it.
    Password = new TPassword(&window);
    if (options.isSet(poll))
        window.pollPanel()->chbPoll()->click();
    try {
        application.exec();
    } catch (const std::exception &error) {
        ShowTopLevelError(QString::fromUtf8(error.what()));
    }
    return 0;
}
