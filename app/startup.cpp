#include "app/startup.h"

#include "app/frmmain.h"
#include "common/errordisplay.h"
#include "link/linklibrary.h"
#include "monitor/pollpanel.h"
#include "platform/messageboxwindow.h"
#include "service/password.h"
#include "service/programicon.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>

int RunVK280View(int &argc, char **argv)
{
    platform::InstallMessageBoxWindows();
    if (!LoadLinkLibrary())
        return -1;

    QApplication application(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    QCommandLineParser options;
    options.addHelpOption();
    // For a bench or a demo that should show live values without a click.
    const QCommandLineOption poll(QStringLiteral("poll"),
                                  QStringLiteral("Start with polling on (\"Опрашивать через\")."));
    options.addOption(poll);
    options.process(application);

    TfrmMain window;
    // Lives hidden for the whole run, so what was typed into it stays between showings.
    Password = new TPassword(&window);
    window.show();
    if (options.isSet(poll))
        window.pollPanel()->chbPoll()->click();
    try {
        application.exec();
    } catch (const std::exception &error) {
        ShowTopLevelError(QString::fromUtf8(error.what()));
    }
    return 0;
}
