// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "common/chromecache.h"
#include "common/lazyicons.h"
#include "service/password.h"
#include "service/programicon.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

// What the tool builds before its first read of the module reads no picture from a file: Qt's
// image reader would look through every image format plugin first, which costs the start-up
// more than the picture itself.
class TestStartupImages : public QObject
{
    Q_OBJECT
private slots:
    // The first check must run before anything is built or installed; after it, the lazy standard
    // icons replace the style's own.
    void initTestCase();
    void buildingTheWindowsLoadsNoImageFormatPlugin();
    void menuBarExtensionIconIsTheStylesOwn_data();
    void menuBarExtensionIconIsTheStylesOwn();
    void passwordDialogShowsTheStylesWarningPicture();
    void panelFramesKeepTheirCacheOfTheSameStyle();
};

namespace {
// The image format plugins mapped into this process.
QStringList imageFormatPlugins()
{
    // Linux lists every file mapped into the process here, one line per region, with its path
    // starting at the first '/'.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("(cannot read /proc/self/maps)") };
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.contains("/imageformats/")) {
            const QString file = QString::fromLocal8Bit(line.mid(path));
            // One library is mapped in several regions, so the same path repeats.
            if (!plugins.contains(file))
                plugins << file;
        }
    }
    return plugins;
}
} // namespace

void TestStartupImages::initTestCase()
{
    QVERIFY(imageFormatPlugins().isEmpty());
    InstallLazyStandardIcons();
}

void TestStartupImages::buildingTheWindowsLoadsNoImageFormatPlugin()
{
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    // As the tool starts: the program's picture, the main window, the password dialog.
    QApplication::setWindowIcon(ProgramIcon());
    TfrmMain window;
    TPassword password(&window);
    QCOMPARE(imageFormatPlugins(), QStringList());
    // The icon has a single 256 × 256 picture.
    QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize> { QSize(256, 256) });
}

void TestStartupImages::menuBarExtensionIconIsTheStylesOwn_data()
{
    QTest::addColumn<QStyle::StandardPixmap>("which");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("horizontal") << QStyle::SP_ToolBarHorizontalExtensionButton << Qt::LeftToRight;
    QTest::newRow("horizontal, right to left")
        << QStyle::SP_ToolBarHorizontalExtensionButton << Qt::RightToLeft;
    QTest::newRow("vertical") << QStyle::SP_ToolBarVerticalExtensionButton << Qt::LeftToRight;
}

void TestStartupImages::menuBarExtensionIconIsTheStylesOwn()
{
    QFETCH(QStyle::StandardPixmap, which);
    QFETCH(Qt::LayoutDirection, direction);
    QApplication::setLayoutDirection(direction);
    // The guard restores left to right even when a failing QCOMPARE returns early.
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    const QIcon lazy = QApplication::style()->standardIcon(which);
    // The test expects the application style to be a QProxyStyle. A fresh style of its base
    // style's name gives the reference icons.
    const auto *proxy = qobject_cast<const QProxyStyle *>(QApplication::style());
    QVERIFY(proxy);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
    QVERIFY(plain);
    const QIcon own = plain->standardIcon(which);
    QVERIFY(!own.isNull());
    QCOMPARE(lazy.isNull(), false);
    QCOMPARE(lazy.availableSizes(), own.availableSizes());
    // A non-square size, three modes and a device pixel ratio of 2 are all compared.
    for (const QSize size : { QSize(16, 16), QSize(24, 24), QSize(40, 20) }) {
        QCOMPARE(lazy.actualSize(size), own.actualSize(size));
        for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active })
            QCOMPARE(lazy.pixmap(size, mode).toImage(), own.pixmap(size, mode).toImage());
        QCOMPARE(lazy.pixmap(size, 2.0).toImage(), own.pixmap(size, 2.0).toImage());
    }

    // The button of a menu bar made now shows the same.
    QMenuBar bar;
    // Qt gives the extension button of a menu bar this object name.
    const auto *button = bar.findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(button);
    // Only the horizontal rows compare the button's picture; the vertical row checks only that the
    // button exists.
    if (which == QStyle::SP_ToolBarHorizontalExtensionButton)
        QCOMPARE(button->icon().pixmap(16).toImage(), own.pixmap(16).toImage());
}

void TestStartupImages::passwordDialogShowsTheStylesWarningPicture()
{
    TPassword password;
    // Shown, so the layout has given the label its final size.
    password.show();
    const auto *picture = password.findChild<QLabel *>(QStringLiteral("Image1"));
    QVERIFY(picture);
    const auto *proxy = qobject_cast<const QProxyStyle *>(QApplication::style());
    QVERIFY(proxy);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(proxy->baseStyle()->name()));
    QVERIFY(plain);
    QCOMPARE(picture->size(), QSize(32, 32));
    QCOMPARE(picture->pixmap().toImage(),
             plain->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage());
}

void TestStartupImages::panelFramesKeepTheirCacheOfTheSameStyle()
{
    QWidget panel;
    auto *box = new QGroupBox(QStringLiteral("Канал 1"), &panel);
    // The group box must then have a proxy style of its own, different from the application's but
    // over a base style of the same name.
    CacheStaticChrome(&panel);
    const auto *cache = qobject_cast<const QProxyStyle *>(box->style());
    QVERIFY(cache && cache != QApplication::style());
    const auto *application = qobject_cast<const QProxyStyle *>(QApplication::style());
    QVERIFY(application);
    QCOMPARE(cache->baseStyle()->name(), application->baseStyle()->name());
}

QTEST_MAIN(TestStartupImages)
#include "tst_startupimages.moc"
