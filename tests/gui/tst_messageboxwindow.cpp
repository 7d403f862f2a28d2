// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messagebox.h"
#include "platform/messageboxwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

// The real message box the tool shows: what the engineer sees of a request.
class TestMessageBoxWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void shows_data();
    void shows();
};

// Installed once for the whole case: each row expects ShowMessageBox to put up a QMessageBox that
// becomes the active modal widget.
void TestMessageBoxWindow::initTestCase()
{
    platform::InstallMessageBoxWindows();
}

// The empty presenter undoes what initTestCase installed.
void TestMessageBoxWindow::cleanupTestCase()
{
    platform::SetMessageBoxPresenter({});
}

void TestMessageBoxWindow::shows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("yesText");
    QTest::addColumn<QString>("noText");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("click"); // index into buttons
    QTest::addColumn<int>("result"); // platform::MsgResult
    // Bold and image tags in the text: the box must show them as typed rather than render them or
    // load the image, which the PlainText check below confirms.
    const QString markup = QStringLiteral("<b>/tmp/x.pdf</b> <img src=a.png>");
    // Click 0 presses Yes and expects Yes back; in both rows the custom texts must label the Yes
    // and No buttons, in that order.
    QTest::newRow("named ways out, first")
        << markup << "Вернуть режимы работы"
        << "Закрыть" << QStringList { "Вернуть режимы работы", "Закрыть" } << 0
        << int(platform::MsgResult::Yes);
    QTest::newRow("named ways out, second")
        << markup << "Вернуть режимы работы"
        << "Закрыть" << QStringList { "Вернуть режимы работы", "Закрыть" } << 1
        << int(platform::MsgResult::No);
}

void TestMessageBoxWindow::shows()
{
    QFETCH(QString, text);
    QFETCH(QString, yesText);
    QFETCH(QString, noText);
    QFETCH(QStringList, buttons);
    QFETCH(int, click);
    QFETCH(int, result);
    platform::MessageBoxRequest request;
    request.text = text;
    request.caption = QStringLiteral("Калибровка прервана");
    request.buttons = platform::MsgButtons::YesNo;
    request.defaultButton = platform::MsgResult::No;
    request.yesText = yesText;
    request.noText = noText;

    QStringList seen;
    Qt::TextFormat format = Qt::AutoText;
    // ShowMessageBox blocks in the box's modal loop, so this inspection is queued beforehand and
    // runs inside that loop. While no QMessageBox is active yet, it queues itself again with a
    // zero delay. It captures itself by reference, which holds because look lives until the test
    // function returns.
    std::function<void()> look = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(0, look);
            return;
        }
        format = box->textFormat();
        const QAbstractButton *yes = box->button(QMessageBox::Yes);
        const QAbstractButton *no = box->button(QMessageBox::No);
        seen << yes->text() << no->text();
        // Index 0 clicks Yes and any other index clicks No; the click closes the box and lets
        // ShowMessageBox return the choice.
        QTest::mouseClick(box->button(click == 0 ? QMessageBox::Yes : QMessageBox::No),
                          Qt::LeftButton);
    };
    QTimer::singleShot(0, look);
    const platform::MsgResult chosen = platform::ShowMessageBox(request);

    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(seen, buttons);
    QCOMPARE(int(chosen), result);
}

QTEST_MAIN(TestMessageBoxWindow)
#include "tst_messageboxwindow.moc"
