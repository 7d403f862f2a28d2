#include "app/startup.h"

#include "app/frmmain.h"
#include "common/errordisplay.h"
#include "link/linklibrary.h"

#include <QApplication>

int RunVK280View(int &argc, char **argv)
{
    if (!LoadLinkLibrary())
        return -1;

    QApplication application(argc, argv);
    TfrmMain window;
    window.show();
    try {
        application.exec();
    } catch (const std::exception &error) {
        ShowTopLevelError(QString::fromUtf8(error.what()));
    }
    return 0;
}
