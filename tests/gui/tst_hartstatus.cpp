// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/chromecache.h"
#include "hart/hartpanel.h"
#include "link/commerror.h"
#include "link/linkstate.h"
#include "link/moduleimage.h"
#include "link/registers.h"
#include "modulefixture.h"
#include "picturedifference.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include <map>

namespace {

// Box colours as #rrggbb, so a failed comparison shows which box has which colour.
const QString LightGreen = QColor(192, 220, 192).name();
const QString Silver = QColor(192, 192, 192).name();
const QColor Navy(0, 0, 128);

// Counts the paint events each watched widget receives.
class PaintCounter : public QObject
{
public:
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

class TestHartStatus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsEmptyAndSilver();
    void slaveBoxesFormOneReadableRow();
    void showsModemState_data();
    void showsModemState();
    void showsSlaveMask_data();
    void showsSlaveMask();
    void slaveBoxesArePaintedAtOnce();
    void paintsOnlyWhatChanged_data();
    void paintsOnlyWhatChanged();
    void looksAsTheStyleDrawsIt();
    void picturesDoNotGrowWithRepeatedLooks();
    void failedReadLeavesTheDisplay_data();
    void failedReadLeavesTheDisplay();

private:
    QLineEdit *box(int address) const
    {
        return panel->findChild<QLineEdit *>(QStringLiteral("edSSE_%1").arg(address + 1));
    }
    QLabel *stateLabel() const { return panel->findChild<QLabel *>("lbStatusHART_Modem"); }
    QStringList boxColours() const
    {
        QStringList result;
        for (int address = 0; address < 16; ++address)
            result.append(box(address)->palette().color(QPalette::Base).name());
        return result;
    }
    static QStringList coloursOf(quint16 mask)
    {
        QStringList result;
        for (int address = 0; address < 16; ++address)
            result.append(mask & (1u << address) ? LightGreen : Silver);
        return result;
    }
    void setHartStatus(quint16 state, quint16 slaves)
    {
        fixture->poke(RegModemState, state);
        fixture->poke(RegSlaveStatus, slaves);
    }

    std::unique_ptr<ModuleFixture> fixture;
    std::unique_ptr<THartPanel> panel;
};

void TestHartStatus::init()
{
    fixture = std::make_unique<ModuleFixture>();
    panel = std::make_unique<THartPanel>();
}

void TestHartStatus::cleanup()
{
    panel.reset();
    fixture.reset();
}

void TestHartStatus::startsEmptyAndSilver()
{
    QCOMPARE(panel->objectName(), QStringLiteral("gbHartInfo"));
    QCOMPARE(panel->title(), QStringLiteral("Параметры HART-модема"));

    QLabel *label = stateLabel();
    QVERIFY(label);
    QVERIFY(label->text().isEmpty());
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), Navy);

    for (int address = 0; address < 16; ++address) {
        QLineEdit *edit = box(address);
        QVERIFY2(edit, qPrintable(QStringLiteral("edSSE_%1").arg(address + 1)));
        QCOMPARE(edit->text(), QString::number(address));
        QVERIFY(edit->isReadOnly());
        QVERIFY(edit->font().bold());
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
    }
    QCOMPARE(boxColours(), coloursOf(0));
}

void TestHartStatus::slaveBoxesFormOneReadableRow()
{
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    for (int address = 0; address < 16; ++address) {
        QLineEdit *edit = box(address);
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        // The text area the style leaves inside the frame, less the edit's own 2 px margins.
        const int room
            = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - 4;
        QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room,
                 qPrintable(edit->text()));
    }

    // One row, in address order, no box over the next.
    for (int address = 1; address < 16; ++address) {
        QCOMPARE(box(address)->y(), box(0)->y());
        QVERIFY(box(address)->x() > box(address - 1)->geometry().right());
    }
}

void TestHartStatus::showsModemState_data()
{
    QTest::addColumn<quint16>("state");
    QTest::addColumn<QString>("text");

    QTest::newRow("0x0004 ready") << quint16(0x0004) << QStringLiteral("ГОТОВ");
    QTest::newRow("0x0001 busy") << quint16(0x0001) << QStringLiteral("ЗАНЯТ");
    QTest::newRow("0x0006 polling") << quint16(0x0006) << QStringLiteral("ПОЛЛИНГ");
    QTest::newRow("0xFFFF unknown") << quint16(0xFFFF) << QStringLiteral("НЕИЗВЕСТНОЕ (ОШИБКА)!");
}

void TestHartStatus::showsModemState()
{
    QFETCH(quint16, state);
    QFETCH(QString, text);

    setHartStatus(state, 0);
    panel->RefreshHartModemStatus();
    QCOMPARE(fixture->transactions(), QStringList({ "R768x1", "R769x1" }));
    QCOMPARE(ModuleImage.modemState, state);
    QCOMPARE(stateLabel()->text(), text);
}

void TestHartStatus::showsSlaveMask_data()
{
    QTest::addColumn<quint16>("mask");

    QTest::newRow("0x8001 first and last") << quint16(0x8001);
    QTest::newRow("0x0000 none") << quint16(0x0000);
    QTest::newRow("0x0002 second only") << quint16(0x0002);
    QTest::newRow("0x5555 alternate") << quint16(0x5555);
}

void TestHartStatus::showsSlaveMask()
{
    QFETCH(quint16, mask);

    // Each mask, then its complement: every box must turn both ways.
    setHartStatus(0, mask);
    panel->RefreshHartModemStatus();
    QCOMPARE(ModuleImage.slaveStatus, mask);
    QCOMPARE(boxColours(), coloursOf(mask));

    setHartStatus(0, quint16(~mask));
    panel->RefreshHartModemStatus();
    QCOMPARE(boxColours(), coloursOf(quint16(~mask)));

    for (int address = 0; address < 16; ++address)
        QCOMPARE(box(address)->text(), QString::number(address));
}

void TestHartStatus::slaveBoxesArePaintedAtOnce()
{
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QCoreApplication::processEvents();

    PaintCounter counter;
    for (int address = 0; address < 16; ++address)
        box(address)->installEventFilter(&counter);

    // Every box turns green. No event loop runs in between: a box merely marked for a later
    // paint gets no event here.
    panel->ShowSlaveStatus(0xFFFF);
    for (int address = 0; address < 16; ++address)
        QVERIFY2(counter.paints[box(address)] >= 1, qPrintable(QString::number(address)));
}

void TestHartStatus::failedReadLeavesTheDisplay_data()
{
    QTest::addColumn<int>("successesBeforeFault");
    QTest::addColumn<quint16>("modemStateAfter");
    QTest::addColumn<QStringList>("transactions");

    // The module is first shown polling with slaves 0 and 15, then reads ready with no slaves.
    QTest::newRow("768 fails") << 0 << quint16(0x0006)
                               << QStringList { "R768x1", "R768x1", "R768x1" };
    QTest::newRow("769 fails") << 1 << quint16(0x0004)
                               << QStringList { "R768x1", "R769x1", "R769x1", "R769x1" };
}

void TestHartStatus::failedReadLeavesTheDisplay()
{
    QFETCH(int, successesBeforeFault);
    QFETCH(quint16, modemStateAfter);
    QFETCH(QStringList, transactions);

    setHartStatus(0x0006, 0x8001);
    panel->RefreshHartModemStatus();

    // Exception replies, as many as there are tries, start after the given number of good reads.
    setHartStatus(0x0004, 0x0000);
    fixture->clear();
    int successes = 0;
    auto armFault = [this] {
        fixture->command("exception 2 3");
    };
    if (successesBeforeFault == 0)
        armFault();
    SetLinkStateSink([&](qint32 code) {
        if (code == 0 && ++successes == successesBeforeFault)
            armFault();
    });
    QVERIFY_THROWS_EXCEPTION(ECommError, panel->RefreshHartModemStatus());

    QCOMPARE(fixture->transactions(), transactions);
    QCOMPARE(ModuleImage.modemState, modemStateAfter);
    QCOMPARE(ModuleImage.slaveStatus, quint16(0x8001));
    QCOMPARE(stateLabel()->text(), QStringLiteral("ПОЛЛИНГ"));
    QCOMPARE(boxColours(), coloursOf(0x8001));
}

using WidgetNames = QStringList; // in alphabetical order

void TestHartStatus::paintsOnlyWhatChanged_data()
{
    QTest::addColumn<quint16>("stateBefore");
    QTest::addColumn<quint16>("slavesBefore");
    QTest::addColumn<quint16>("stateAfter");
    QTest::addColumn<quint16>("slavesAfter");
    QTest::addColumn<WidgetNames>("painted");

    QTest::newRow("nothing changed")
        << quint16(0) << quint16(0x8001) << quint16(0) << quint16(0x8001) << WidgetNames {};
    QTest::newRow("all slaves present, nothing changed")
        << quint16(2) << quint16(0xFFFF) << quint16(2) << quint16(0xFFFF) << WidgetNames {};
    QTest::newRow("state bits not shown changed")
        << quint16(0x0001) << quint16(0) << quint16(0xFFFD) << quint16(0) << WidgetNames {};
    QTest::newRow("one slave appears") << quint16(0) << quint16(0x0001) << quint16(0)
                                       << quint16(0x0009) << WidgetNames { "edSSE_4" };
    QTest::newRow("first and last swap")
        << quint16(0) << quint16(0x8000) << quint16(0) << quint16(0x0001)
        << WidgetNames { "edSSE_1", "edSSE_16" };
    QTest::newRow("state only") << quint16(0) << quint16(0x0001) << quint16(2) << quint16(0x0001)
                                << WidgetNames { "lbStatusHART_Modem" };
    QTest::newRow("state and a slave") << quint16(1) << quint16(0x0400) << quint16(3) << quint16(0)
                                       << WidgetNames { "edSSE_11", "lbStatusHART_Modem" };
}

// A poll reads and shows the whole status, but paints only what changed, and that before the
// next register access could block the thread: nothing is left for the event loop.
void TestHartStatus::paintsOnlyWhatChanged()
{
    QFETCH(quint16, stateBefore);
    QFETCH(quint16, slavesBefore);
    QFETCH(quint16, stateAfter);
    QFETCH(quint16, slavesAfter);
    QFETCH(WidgetNames, painted);

    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    setHartStatus(stateBefore, slavesBefore);
    panel->RefreshHartModemStatus();
    QCoreApplication::processEvents();

    PaintCounter counter;
    panel->installEventFilter(&counter);
    for (QWidget *child : panel->findChildren<QWidget *>())
        child->installEventFilter(&counter);
    auto shown = [&] {
        WidgetNames result;
        for (const auto &[widget, paints] : counter.paints) {
            const QString name = widget->objectName();
            if (name == stateLabel()->objectName() || name.startsWith("edSSE_"))
                result.append(name);
        }
        result.sort();
        return result;
    };

    setHartStatus(stateAfter, slavesAfter);
    panel->RefreshHartModemStatus();
    QCOMPARE(shown(), painted);
    QCOMPARE(boxColours(), coloursOf(slavesAfter));

    QCoreApplication::processEvents();
    QCOMPARE(shown(), painted);
    // Nor the group beneath: an unchanged panel is not drawn at all.
    if (painted.isEmpty())
        QCOMPARE(counter.paints.size(), std::size_t(0));
}

// The group and the slave boxes are drawn from pictures; side by side with a panel drawn by
// the style itself, in one window, both must look the same after every poll, to the rounding
// of a blended edge. A box left in its old colour by a stale picture would differ.
void TestHartStatus::looksAsTheStyleDrawsIt()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *pictured = new THartPanel;
    auto *drawn = new THartPanel;
    layout->addWidget(pictured);
    layout->addWidget(drawn);
    drawn->setStyle(QApplication::style());
    for (QWidget *child : drawn->findChildren<QWidget *>())
        child->setStyle(QApplication::style());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Neither panel holds the focus: a field of one with a text cursor would differ.
    window.setFocus();

    for (quint16 slaves : { 0x8001, 0x7FFE, 0x0000, 0xFFFF }) {
        setHartStatus(slaves & 3, slaves);
        pictured->RefreshHartModemStatus();
        drawn->RefreshHartModemStatus();
        const QImage seen = pictured->grab().toImage();
        const QImage expected = drawn->grab().toImage();
        const QString difference = PictureDifference(seen, expected, 2);
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("%1 at mask %2").arg(difference).arg(slaves)));
    }
}

// A slave box turning red and back gets a new palette each time, with the same colours: the
// picture of each look is kept once, however long the poll runs.
void TestHartStatus::picturesDoNotGrowWithRepeatedLooks()
{
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    auto flip = [&] {
        for (quint16 slaves : { 0x0000, 0xFFFF }) {
            setHartStatus(0, slaves);
            panel->RefreshHartModemStatus();
            QCoreApplication::processEvents();
        }
    };
    flip();
    const qint64 afterFirst = CachedChromeBytes(panel.get());
    QVERIFY(afterFirst > 0);
    for (int i = 0; i < 20; ++i)
        flip();
    QCOMPARE(CachedChromeBytes(panel.get()), afterFirst);
}

QTEST_MAIN(TestHartStatus)
#include "tst_hartstatus.moc"
