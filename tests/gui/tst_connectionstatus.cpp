// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/connectionstatus.h"
#include "monitor/shape.h"

#include <QLabel>
#include <QTest>

#include <map>

// The indicator paints only when the code changes, and paints the first report whatever it is.
class TestConnectionStatus : public QObject
{
    Q_OBJECT
private slots:
    void repaintsOnlyOnChange_data();
    void repaintsOnlyOnChange();
};

namespace {
// Counts paint events per watched object and returns false, so each paint still reaches its
// widget.
class PaintCounter : public QObject
{
public:
    // Reading an object that has not been painted inserts it with zero, which is why the checks
    // can index the lamp and label right after a clear.
    std::map<QObject *, int> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};
} // namespace

void TestConnectionStatus::repaintsOnlyOnChange_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QList<bool>>("painted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("lamp");
    QTest::addColumn<bool>("linkUp");

    const QColor green(0, 255, 0);
    const QColor red(255, 0, 0);
    // The first success turns the starting red lamp green and paints. The same code again changes
    // nothing and paints nothing.
    QTest::newRow("first success, then the same")
        << QList<int> { 0, 0 } << QList<bool> { true, false } << "Связь присутствует" << green
        << true;
    // Code 14 keeps the text and red lamp the indicator starts with, yet it is painted because it
    // is the first report.
    QTest::newRow("no answer first")
        << QList<int> { 14 } << QList<bool> { true } << "Связь отсутствует!" << red << false;
    // Each step differs from the one before, so all three paint. Codes 15 and 17 end on the
    // general error text rather than the no-answer text.
    QTest::newRow("two different errors")
        << QList<int> { 14, 15, 17 } << QList<bool> { true, true, true } << "Ошибка связи!" << red
        << false;
    // The second 0 repeats the first and paints nothing; the lost link after it does paint.
    QTest::newRow("error, back, lost")
        << QList<int> { 3, 0, 0, 14 } << QList<bool> { true, true, false, true }
        << "Связь отсутствует!" << red << false;
}

void TestConnectionStatus::repaintsOnlyOnChange()
{
    QFETCH(QList<int>, codes);
    QFETCH(QList<bool>, painted);
    TConnectionStatus indicator;
    indicator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&indicator));
    auto *lamp = indicator.findChild<TShape *>(QStringLiteral("shpConnectionStatus"));
    auto *label = indicator.findChild<QLabel *>(QStringLiteral("lbConnectionStatus"));
    // Before any report the indicator shows no link and a red lamp.
    QCOMPARE(label->text(), QStringLiteral("Связь отсутствует!"));
    QCOMPARE(lamp->brushColor(), QColor(255, 0, 0));
    // Paints queued by showing the window run here, before the counter is installed, so they are
    // not counted.
    QCoreApplication::processEvents();
    PaintCounter counter;
    lamp->installEventFilter(&counter);
    label->installEventFilter(&counter);

    for (int i = 0; i < codes.size(); ++i) {
        // Counts start from zero for each report, so each step is judged on its own.
        counter.paints.clear();
        indicator.ShowLinkState(codes[i]);
        // Painted before returning: no event loop runs between the report and the check.
        QCOMPARE(counter.paints[lamp] > 0, painted[i]);
        QCOMPARE(counter.paints[label] > 0, painted[i]);
        // linkUp is true only for code 0.
        QCOMPARE(indicator.linkUp, codes[i] == 0);
        // A report that changes nothing leaves nothing for the event loop to paint either.
        if (!painted[i]) {
            QCoreApplication::processEvents();
            QCOMPARE(counter.paints[lamp] + counter.paints[label], 0);
        }
    }
    // After the last report, the label, lamp and flag are compared with the row's text, lamp and
    // linkUp columns.
    QTEST(label->text(), "text");
    QTEST(lamp->brushColor(), "lamp");
    QTEST(indicator.linkUp, "linkUp");
}

QTEST_MAIN(TestConnectionStatus)
#include "tst_connectionstatus.moc"
