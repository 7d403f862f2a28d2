// SPDX-License-Identifier: GPL-3.0-or-later
// The input drop against a real X server (Xvfb), with clicks made by the server's test
// extension: they travel the whole way real clicks take, through Qt's reader thread and its
// queue, XInput 2 included.
#include "platform/inputdrop.h"
#include "platform/inputgate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <functional>

class TestInputDropX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void clickQueuedDuringWorkIsDropped_data();
    void clickQueuedDuringWorkIsDropped();

private:
    xcb_connection_t *connection() const
    {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }
    // A click where the button is, made by the server as if by the mouse; returns once the
    // server has made its events.
    void serverClick(QPushButton *button)
    {
        const QPoint at = button->mapToGlobal(button->rect().center());
        xcb_connection_t *c = connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, qint16(at.x()),
                            qint16(at.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

void TestInputDropX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under Xvfb with -platform xcb)");
    platform::InstallInputDrop(*QCoreApplication::instance());
}

void TestInputDropX11::clickQueuedDuringWorkIsDropped_data()
{
    QTest::addColumn<int>("nesting");
    QTest::newRow("one piece of work") << 1;
    QTest::newRow("nested pieces") << 3;
}

void TestInputDropX11::clickQueuedDuringWorkIsDropped()
{
    QFETCH(int, nesting);
    QWidget window;
    auto *busy = new QPushButton(QStringLiteral("busy"), &window);
    auto *other = new QPushButton(QStringLiteral("other"), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(busy);
    layout->addWidget(other);
    int busyClicks = 0;
    int otherClicks = 0;
    bool queueOne = true;
    // The first click blocks; a second click on the same button is made meanwhile.
    connect(busy, &QPushButton::clicked, this, [&] {
        ++busyClicks;
        std::function<void(int)> work = [&](int depth) {
            const platform::BusyScope scope;
            if (depth > 1)
                work(depth - 1);
            else if (std::exchange(queueOne, false))
                serverClick(busy);
        };
        work(nesting);
    });
    connect(other, &QPushButton::clicked, this, [&] { ++otherClicks; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    serverClick(busy);
    QVERIFY(QTest::qWaitFor([&] { return busyClicks > 0; }));
    // The server sends its events in order: once the later click on the other button is here,
    // the queued one was read before it.
    serverClick(other);
    QVERIFY(QTest::qWaitFor([&] { return otherClicks > 0; }));
    QCOMPARE(busyClicks, 1);

    // A click after the work is the user's and acts.
    serverClick(busy);
    QVERIFY(QTest::qWaitFor([&] { return busyClicks > 1; }));
    QCOMPARE(busyClicks, 2);
}

QTEST_MAIN(TestInputDropX11)
#include "tst_inputdrop_x11.moc"
