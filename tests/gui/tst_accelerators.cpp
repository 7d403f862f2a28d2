// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/busscan/busscan.h"
#include "diagnostics/traffic/trafficmonitor.h"
#include "trend/trendwindow.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>

using WindowMaker = std::function<QWidget *()>;
// Registers the factory type so it can serve as a QTest data column and come back out through
// QFETCH.
Q_DECLARE_METATYPE(WindowMaker)

// The windows of the engineer's tools answer Alt and the underlined letter of their buttons.
class TestAccelerators : public QObject
{
    Q_OBJECT
private slots:
    void altLetterReachesTheButton_data();
    void altLetterReachesTheButton();
};

// Each row pairs a window factory with the Cyrillic letter that must follow '&' in the control's
// text, and with the object name of the control that Alt plus that letter must press.
void TestAccelerators::altLetterReachesTheButton_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("control");
    // The factories return raw pointers, and the test function takes ownership of each in a
    // unique_ptr.
    const WindowMaker traffic = [] {
        return new TTrafficMonitor;
    };
    const WindowMaker trend = [] {
        return new TTrendWindow;
    };
    const WindowMaker scan = [] {
        return new TBusScan;
    };
    QTest::newRow("traffic: pause") << traffic << "П"
                                    << "btPause";
    QTest::newRow("traffic: clear") << traffic << "О"
                                    << "btClear";
    QTest::newRow("traffic: save") << traffic << "С"
                                   << "btSave";
    QTest::newRow("trend: pause") << trend << "П"
                                  << "btPause";
    QTest::newRow("trend: save") << trend << "С"
                                 << "btSavePng";
    QTest::newRow("search: all settings") << scan << "В"
                                          << "chbAllSettings";
    QTest::newRow("search: start") << scan << "И"
                                   << "btStart";
}

void TestAccelerators::altLetterReachesTheButton()
{
    QFETCH(WindowMaker, make);
    QFETCH(QString, letter);
    QFETCH(QString, control);
    // The fixtures are declared before the window, so they exist when it is built and are
    // destroyed after it, since locals go in reverse order.
    TempExecutable exe;
    ModuleFixture module;
    MessageBoxes boxes;
    std::unique_ptr<QWidget> window(make());
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *button = window->findChild<QAbstractButton *>(control);
    QVERIFY(button);
    // Requires '&' directly before the letter, so the letter is the underlined one and Alt+letter
    // names this button.
    QVERIFY2(button->text().contains(u'&' + letter), qPrintable(button->text()));

    // The button goes down at once; its click follows as an animated press.
    // Cyrillic keys go with their text: QTest's own key table is Latin only.
    const auto key = Qt::Key(letter.front().unicode());
    // The Qt::Key is the letter's Unicode code point, taken from the capital in the data, while
    // the event text is the lower-case letter. Both events go to whatever widget holds focus, not
    // to the button.
    for (QTest::KeyAction action : { QTest::Press, QTest::Release })
        QTest::sendKeyEvent(action, QApplication::focusWidget(), key, letter.toLower(),
                            Qt::AltModifier);
    // Checked right after the release, before the animated click completes, so only the press is
    // proven here.
    QVERIFY(button->isDown());
}

QTEST_MAIN(TestAccelerators)
#include "tst_accelerators.moc"
