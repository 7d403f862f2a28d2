// SPDX-License-Identifier: GPL-3.0-or-later
// Run on a 1280x720 screen at 144 dpi (see CMakeLists.txt): a large font on a small screen.
#include "app/frmmain.h"
#include "app/parcom.h"
#include "common/screenfit.h"
#include "diagnostics/busscan/busscan.h"
#include "diagnostics/traffic/trafficmonitor.h"
#include "hart/hartparams.h"
#include "service/aboutbox.h"
#include "service/frmcalibrate.h"
#include "service/modpars.h"
#include "service/password.h"
#include "trend/trendwindow.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <memory>

using WindowMaker = std::function<QWidget *()>;
// Declares the factory type so it can be a column of test data.
Q_DECLARE_METATYPE(WindowMaker)

// Windows never open with their title or menu off the screen; one larger than the screen
// scrolls its content, so that every control can still be reached.
class TestScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void everyControlReachable_data();
    void everyControlReachable();
};

void TestScreenFit::initTestCase()
{
    // Installed once, before any window of this test is built.
    InstallScreenFit(*qApp);
}

void TestScreenFit::placement_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed");
    const QRect screen(0, 0, 1280, 720);
    QTest::newRow("fits where it is") << QRect(100, 50, 800, 600) << screen << QPoint(100, 50);
    // The frame is larger than the screen in both directions, so its top left is pinned to the
    // screen's top left and the rest hangs off the right and bottom.
    QTest::newRow("centred larger: top left on the screen")
        << QRect(-285, -80, 1851, 878) << screen << QPoint(0, 0);
    // Moved back by the overhang: x 1280 − 400 = 880 and y 720 − 300 = 420.
    QTest::newRow("off the right and bottom edges")
        << QRect(1000, 600, 400, 300) << screen << QPoint(880, 420);
    // The available area starts at y 32, so a frame at y 0 is moved down to 32.
    QTest::newRow("above a panel at the top")
        << QRect(10, 0, 400, 300) << QRect(0, 32, 1280, 688) << QPoint(10, 32);
    // x −3000 lies left of that screen's left edge, −1920, and is moved onto it; y 100 already
    // fits.
    QTest::newRow("second screen on the left")
        << QRect(-3000, 100, 400, 300) << QRect(-1920, 0, 1920, 1080) << QPoint(-1920, 100);
}

void TestScreenFit::placement()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);
    const QRect result = PlaceOnScreen(frame, available);
    QCOMPARE(result.topLeft(), placed);
    // Placing only moves the frame; its size is kept.
    QCOMPARE(result.size(), frame.size());
}

void TestScreenFit::everyControlReachable_data()
{
    QTest::addColumn<WindowMaker>("make");
    // Factories, so that each window is built inside the test, after its fixtures exist. The
    // unique_ptr there owns what they return.
    QTest::newRow("main window") << WindowMaker([] { return new TfrmMain; });
    QTest::newRow("port settings") << WindowMaker([] { return new TParCOM; });
    QTest::newRow("service parameters") << WindowMaker([] { return new TModPars; });
    QTest::newRow("HART parameters") << WindowMaker([] { return new TfrmHART_Params; });
    QTest::newRow("calibration") << WindowMaker([] { return new TfrmCalibrate; });
    QTest::newRow("about") << WindowMaker([] { return new TAboutBox; });
    QTest::newRow("password") << WindowMaker([] { return new TPassword; });
    QTest::newRow("module search") << WindowMaker([] { return new TBusScan; });
    QTest::newRow("traffic monitor") << WindowMaker([] { return new TTrafficMonitor; });
    QTest::newRow("trend") << WindowMaker([] { return new TTrendWindow; });
}

void TestScreenFit::everyControlReachable()
{
    QFETCH(WindowMaker, make);
    // The executable, module and box catcher live while the window is built and checked.
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    // The large font scales the whole screen: 1280x720 pixels hold 853x480 at 144 dpi.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // The product is rounded: with a ratio of 1.5, 853 × 1.5 = 1279.5 becomes 1280, and 480 × 1.5
    // = 720.
    QCOMPARE((QSizeF(available.size()) * screen->devicePixelRatio()).toSize(), QSize(1280, 720));

    std::unique_ptr<QWidget> window(make());
    window->show();
    // Waiting for the window to be exposed gives a frame that includes the window system's
    // decoration.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const QRect frame = window->frameGeometry();
    // The frame's top left must lie on the screen, and the frame must be no larger than the
    // screen. The message gives the frame found.
    QVERIFY2(available.contains(frame.topLeft()) && frame.width() <= available.width()
                 && frame.height() <= available.height(),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    // The menu bar's top left must be on the screen as well.
    if (auto *menu = window->findChild<QMenuBar *>())
        QVERIFY(available.contains(menu->mapToGlobal(QPoint())));

    const QRect inside = window->rect();
    for (QWidget *control : window->findChildren<QWidget *>()) {
        const bool isControl = qobject_cast<QAbstractButton *>(control)
            || qobject_cast<QLineEdit *>(control) || qobject_cast<QComboBox *>(control)
            || qobject_cast<QAbstractSpinBox *>(control);
        // Hidden controls, and controls in another top-level window such as a popup, are not
        // checked.
        if (!isControl || !control->isVisibleTo(window.get()) || control->window() != window.get())
            continue;
        // What must be seen of a control to use it: its text and box, not the empty room a
        // layout may give it beyond them.
        const QSize used = control->size().boundedTo(control->sizeHint());
        // Inside a scroll area a control is reached by scrolling to it.
        for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                const QPoint centre
                    = control->mapTo(area->widget(), QRect(QPoint(), used).center());
                area->ensureVisible(centre.x(), centre.y(), used.width() / 2 + 1,
                                    used.height() / 2 + 1);
                break;
            }
        }
        // Mapped after scrolling, so a scrolled control is checked where it now stands.
        const QRect shown(control->mapTo(window.get(), QPoint()), used);
        QVERIFY2(inside.contains(shown),
                 qPrintable(control->objectName()
                            + QStringLiteral(" at %1,%2 %3x%4")
                                  .arg(shown.x())
                                  .arg(shown.y())
                                  .arg(shown.width())
                                  .arg(shown.height())));
    }
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
