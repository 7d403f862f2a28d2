// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/chromecache.h"
#include "link/commerror.h"
#include "link/moduleimage.h"
#include "link/registers.h"
#include "modulefixture.h"
#include "monitor/modulestatus.h"
#include "monitor/pollsample.h"
#include "picturedifference.h"
#include "platform/clock.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <array>
#include <set>

namespace {

// Flag colours as #rrggbb, so a failed comparison shows which label has which colour.
const QString Red = QColor(255, 0, 0).name();
const QString Gray = QColor(128, 128, 128).name();
const QColor Silver(192, 192, 192);

// In the order the panel lists them: out of range, data not valid, checksum, ADC.
constexpr std::array<const char *, 4> FlagLabels { "lbInputError", "lbDataIsNotValid",
                                                   "lbBadChecksum", "lbADC_ReadError" };
using FlagColours = QStringList;

// Records which widgets receive paint events.
class PaintRecorder : public QObject
{
public:
    std::set<QString> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted.insert(watched->objectName());
        return false;
    }
};

FlagColours Inverted(const FlagColours &colours)
{
    FlagColours result;
    for (const QString &colour : colours)
        result.append(colour == Red ? Gray : Red);
    return result;
}

} // namespace

class TestModuleStatus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsEmptyAndGray();
    void showsEveryRead_data();
    void showsEveryRead();
    void failedReadKeepsTheLastDisplay();
    void paintsWhatChangedAtOnce_data();
    void paintsWhatChangedAtOnce();
    void looksAsTheStyleDrawsIt();
    void showsMilliamperesAndPercent_data();
    void showsMilliamperesAndPercent();
    void lostLinkMarksTheValuesOld();
    void picturesDoNotGrowWithRepeatedLooks();
    void milliamperesPaintedAtMostTenTimesASecond_data();
    void milliamperesPaintedAtMostTenTimesASecond();
    void milliamperesCatchUpWhenPollingStops();

private:
    QLabel *flag(std::size_t index) const
    {
        return panel->findChild<QLabel *>(QLatin1String(FlagLabels[index]));
    }
    QLineEdit *value() const { return panel->findChild<QLineEdit *>("edInputCurrent"); }
    QLabel *scaled() const { return panel->findChild<QLabel *>("lbCurrentScaled"); }
    // The widgets that show an old value: hatched, with a tooltip telling the time of the read.
    QStringList oldLooking() const
    {
        QStringList result;
        QList<QWidget *> widgets { value(), scaled() };
        for (std::size_t i = 0; i < FlagLabels.size(); ++i)
            widgets.append(flag(i));
        for (QWidget *widget : widgets) {
            const bool field = widget == value();
            const QBrush fill = widget->palette().brush(field ? QPalette::Base : QPalette::Window);
            const bool filled = field || widget->autoFillBackground();
            if (filled && fill.style() == Qt::TexturePattern && !widget->toolTip().isEmpty())
                result.append(widget->objectName());
        }
        return result;
    }
    FlagColours flagColours() const
    {
        FlagColours result;
        for (std::size_t i = 0; i < FlagLabels.size(); ++i)
            result.append(flag(i)->palette().color(QPalette::WindowText).name());
        return result;
    }
    void setStatus(quint16 moduleFlags, quint16 dataFlags, quint16 current)
    {
        fixture->poke(RegModuleFlags, moduleFlags);
        fixture->poke(RegDataFlags, dataFlags);
        fixture->poke(RegCurrentValue, current);
    }

    // Shows the panel and records, from then on, which of its widgets are painted.
    void recordPaints(PaintRecorder &recorder)
    {
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QCoreApplication::processEvents();
        panel->installEventFilter(&recorder);
        for (QWidget *child : panel->findChildren<QWidget *>())
            child->installEventFilter(&recorder);
    }

    std::unique_ptr<ModuleFixture> fixture;
    std::unique_ptr<TModuleStatusPanel> panel;
    // The clock the panel reads; each test moves it.
    QDateTime now;
};

void TestModuleStatus::init()
{
    now = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    platform::SetNowHook([this] { return now; });
    fixture = std::make_unique<ModuleFixture>();
    panel = std::make_unique<TModuleStatusPanel>();
}

void TestModuleStatus::cleanup()
{
    platform::SetNowHook({});
    panel.reset();
    fixture.reset();
}

void TestModuleStatus::startsEmptyAndGray()
{
    QLineEdit *edit = value();
    QVERIFY(edit);
    QVERIFY(edit->text().isEmpty());
    QVERIFY(edit->isReadOnly());
    QCOMPARE(edit->palette().color(QPalette::Base), Silver);
    QVERIFY(edit->font().bold());
    QVERIFY(QFontInfo(edit->font()).fixedPitch());

    for (std::size_t i = 0; i < FlagLabels.size(); ++i)
        QVERIFY2(flag(i), FlagLabels[i]);
    QCOMPARE(flagColours(), (FlagColours { Gray, Gray, Gray, Gray }));

    // The data status group sits inside the output group, the module status group beside it.
    auto *output = panel->findChild<QGroupBox *>("GroupBox2");
    auto *dataStatus = panel->findChild<QGroupBox *>("gbDataStatus");
    auto *moduleStatus = panel->findChild<QGroupBox *>("GroupBox3");
    QVERIFY(output && dataStatus && moduleStatus);
    QCOMPARE(dataStatus->parentWidget(), output);
    QCOMPARE(flag(0)->parentWidget(), dataStatus);
    QCOMPARE(flag(2)->parentWidget(), moduleStatus);
}

void TestModuleStatus::showsEveryRead_data()
{
    QTest::addColumn<quint16>("moduleFlags");
    QTest::addColumn<quint16>("dataFlags");
    QTest::addColumn<quint16>("current");
    QTest::addColumn<FlagColours>("colours");

    // Each row is shown, then its bitwise complement: every label must turn both ways and the
    // value must follow, whatever was shown before.
    QTest::newRow("all four flags") << quint16(0x0018) << quint16(0x0003) << quint16(0x4E20)
                                    << FlagColours { Red, Red, Red, Red };
    QTest::newRow("no flag, top current") << quint16(0x0000) << quint16(0x0000) << quint16(0xFFFF)
                                          << FlagColours { Gray, Gray, Gray, Gray };
    QTest::newRow("out of range alone") << quint16(0x0000) << quint16(0x0001) << quint16(1)
                                        << FlagColours { Red, Gray, Gray, Gray };
    QTest::newRow("not valid alone") << quint16(0x0000) << quint16(0x0002) << quint16(2633)
                                     << FlagColours { Gray, Red, Gray, Gray };
    QTest::newRow("checksum alone") << quint16(0x0008) << quint16(0x0000) << quint16(4000)
                                    << FlagColours { Gray, Gray, Red, Gray };
    QTest::newRow("ADC alone") << quint16(0x0010) << quint16(0x0000) << quint16(52464)
                               << FlagColours { Gray, Gray, Gray, Red };
}

void TestModuleStatus::showsEveryRead()
{
    QFETCH(quint16, moduleFlags);
    QFETCH(quint16, dataFlags);
    QFETCH(quint16, current);
    QFETCH(FlagColours, colours);

    setStatus(moduleFlags, dataFlags, current);
    panel->RefreshModuleStatus();
    QCOMPARE(fixture->transactions(), QStringList { "R1024x3" });
    QCOMPARE(value()->text(), QString::number(current));
    QCOMPARE(flagColours(), colours);
    // Bold beside red, so that a set flag reads without telling the colours apart.
    for (std::size_t i = 0; i < FlagLabels.size(); ++i)
        QVERIFY2(flag(i)->font().bold() == (colours[int(i)] == Red), FlagLabels[i]);

    const quint16 complement = quint16(~current);
    setStatus(quint16(~moduleFlags), quint16(~dataFlags), complement);
    panel->RefreshModuleStatus();
    QCOMPARE(value()->text(), QString::number(complement));
    QCOMPARE(flagColours(), Inverted(colours));
    for (std::size_t i = 0; i < FlagLabels.size(); ++i)
        QVERIFY2(flag(i)->font().bold() == (colours[int(i)] == Gray), FlagLabels[i]);
}

void TestModuleStatus::failedReadKeepsTheLastDisplay()
{
    setStatus(0x0018, 0x0001, 0x4E20);
    panel->RefreshModuleStatus();
    const FlagColours shown { Red, Gray, Red, Red };
    QCOMPARE(flagColours(), shown);

    setStatus(0x0000, 0x0002, 1234);
    fixture->command("silence on");
    fixture->clear();
    QVERIFY_THROWS_EXCEPTION(ECommError, panel->RefreshModuleStatus());

    QCOMPARE(fixture->transactions(), QStringList({ "R1024x3", "R1024x3", "R1024x3" }));
    QCOMPARE(value()->text(), QStringLiteral("20000"));
    QCOMPARE(flagColours(), shown);
    QCOMPARE(ModuleImage.moduleFlags, quint16(0x0018));
    QCOMPARE(ModuleImage.dataFlags, quint16(0x0001));
    QCOMPARE(ModuleImage.currentValue, quint16(0x4E20));

    // Once the module answers again the display follows the module, not the failed attempt.
    fixture->command("silence off");
    panel->RefreshModuleStatus();
    QCOMPARE(value()->text(), QStringLiteral("1234"));
    QCOMPARE(flagColours(), (FlagColours { Gray, Red, Gray, Gray }));
}

using Status = std::array<quint16, 3>; // module flags, data flags, current
using WidgetNames = QStringList; // in alphabetical order

void TestModuleStatus::paintsWhatChangedAtOnce_data()
{
    QTest::addColumn<Status>("before");
    QTest::addColumn<Status>("after");
    QTest::addColumn<WidgetNames>("painted");

    const Status calm { 0x0000, 0x0000, 12000 };
    QTest::newRow("nothing changed") << calm << calm << WidgetNames {};
    QTest::newRow("all flags set, nothing changed")
        << Status { 0x0018, 0x0003, 0 } << Status { 0x0018, 0x0003, 0 } << WidgetNames {};
    QTest::newRow("bits not shown changed")
        << calm << Status { 0xFFE7, 0xFFFC, 12000 } << WidgetNames {};
    QTest::newRow("current only") << calm << Status { 0x0000, 0x0000, 12001 }
                                  << WidgetNames { "edInputCurrent", "lbCurrentScaled" };
    QTest::newRow("out of range set")
        << calm << Status { 0x0000, 0x0001, 12000 } << WidgetNames { "lbInputError" };
    QTest::newRow("not valid cleared")
        << Status { 0x0000, 0x0002, 12000 } << calm << WidgetNames { "lbDataIsNotValid" };
    QTest::newRow("checksum and current")
        << calm << Status { 0x0008, 0x0000, 65535 }
        << WidgetNames { "edInputCurrent", "lbBadChecksum", "lbCurrentScaled" };
    QTest::newRow("ADC cleared, out of range set")
        << Status { 0x0010, 0x0000, 4000 } << Status { 0x0000, 0x0001, 4000 }
        << WidgetNames { "lbADC_ReadError", "lbInputError" };
    QTest::newRow("everything turns")
        << Status { 0x0018, 0x0003, 0 } << calm
        << WidgetNames { "edInputCurrent",  "lbADC_ReadError",  "lbBadChecksum",
                         "lbCurrentScaled", "lbDataIsNotValid", "lbInputError" };
}

// A poll shows every value, but paints only what changed, and that before the next register
// access could block the thread: nothing is left for the event loop.
void TestModuleStatus::paintsWhatChangedAtOnce()
{
    QFETCH(Status, before);
    QFETCH(Status, after);
    QFETCH(WidgetNames, painted);

    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    setStatus(before[0], before[1], before[2]);
    panel->RefreshModuleStatus();
    QCoreApplication::processEvents();

    PaintRecorder recorder;
    panel->installEventFilter(&recorder);
    for (QWidget *child : panel->findChildren<QWidget *>())
        child->installEventFilter(&recorder);

    setStatus(after[0], after[1], after[2]);
    now = now.addSecs(1);
    panel->RefreshModuleStatus();
    const WidgetNames leaves { "edInputCurrent",   "lbCurrentScaled", "lbInputError",
                               "lbDataIsNotValid", "lbBadChecksum",   "lbADC_ReadError" };
    auto shownLeaves = [&] {
        WidgetNames result;
        for (const QString &name : recorder.painted) {
            if (leaves.contains(name))
                result.append(name);
        }
        return result;
    };
    QCOMPARE(shownLeaves(), painted);

    QCoreApplication::processEvents();
    QCOMPARE(shownLeaves(), painted);
    // Nor the groups beneath: an unchanged panel is not drawn at all.
    if (painted.isEmpty())
        QCOMPARE(WidgetNames(recorder.painted.begin(), recorder.painted.end()), WidgetNames {});
    QCOMPARE(value()->text(), QString::number(after[2]));
}

// The panel draws its frames from pictures; side by side with a panel drawn by the style
// itself, in one window, both must look the same after every read, with the value field
// focused or not, over a good link and a lost one, to the rounding of a blended edge. A stale
// picture, or one drawn in other colours, state, size or font, would differ.
void TestModuleStatus::looksAsTheStyleDrawsIt()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *pictured = new TModuleStatusPanel;
    auto *drawn = new TModuleStatusPanel;
    layout->addWidget(pictured);
    layout->addWidget(drawn);
    drawn->setStyle(QApplication::style());
    for (QWidget *child : drawn->findChildren<QWidget *>())
        child->setStyle(QApplication::style());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    auto look = [](TModuleStatusPanel *panel, bool focused) {
        auto *field = panel->findChild<QLineEdit *>("edInputCurrent");
        if (focused)
            field->setFocus();
        else
            field->clearFocus();
        return panel->grab().toImage();
    };
    for (const Status &status : { Status { 0x0018, 0x0003, 20000 }, Status { 0, 0, 65535 },
                                  Status { 0x0008, 0x0001, 7 } }) {
        setStatus(status[0], status[1], status[2]);
        pictured->RefreshModuleStatus();
        drawn->RefreshModuleStatus();
        for (const auto &[linkGood, focused] :
             { std::pair { true, false }, std::pair { true, true }, std::pair { false, false },
               std::pair { false, true } }) {
            PollSample sample;
            sample.linkGood = linkGood;
            pictured->ShowPollSample(sample);
            drawn->ShowPollSample(sample);
            const QImage seen = look(pictured, focused);
            const QImage expected = look(drawn, focused);
            const QString difference = PictureDifference(seen, expected, 2);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("%1, focused %2, link good %3")
                                    .arg(difference)
                                    .arg(focused)
                                    .arg(linkGood)));
        }
    }
}

void TestModuleStatus::showsMilliamperesAndPercent_data()
{
    QTest::addColumn<quint16>("inputMode");
    QTest::addColumn<quint16>("current");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("outsideSpan");

    QTest::newRow("0..20, mid") << quint16(0) << quint16(12000) << "12,000 мА" << false;
    QTest::newRow("0..20, below live zero") << quint16(0) << quint16(3999) << "3,999 мА" << false;
    QTest::newRow("0..20, over") << quint16(0) << quint16(20500) << "20,500 мА" << true;
    QTest::newRow("4..20, mid") << quint16(1) << quint16(12000) << "12,000 мА  50,00 %" << false;
    QTest::newRow("4..20, below live zero")
        << quint16(1) << quint16(3999) << "3,999 мА  -0,01 %" << true;
    QTest::newRow("4..20, top") << quint16(1) << quint16(20000) << "20,000 мА  100,00 %" << false;
}

// The label follows the input mode last read with the operating parameters: a mode read
// between two polls of the same current shows at the second, and the colour goes back.
void TestModuleStatus::showsMilliamperesAndPercent()
{
    QFETCH(quint16, inputMode);
    QFETCH(quint16, current);
    QFETCH(QString, text);
    QFETCH(bool, outsideSpan);

    const QColor normal = scaled()->palette().color(QPalette::WindowText);
    QVERIFY(scaled()->text().isEmpty());
    setStatus(0, 0, current);
    ModuleImage.inputMode = quint16(1 - inputMode);
    panel->RefreshModuleStatus();
    ModuleImage.inputMode = inputMode;
    now = now.addMSecs(100);
    panel->RefreshModuleStatus();
    QCOMPARE(scaled()->text(), text);
    QCOMPARE(scaled()->palette().color(QPalette::WindowText),
             outsideSpan ? QColor(255, 0, 0) : normal);

    setStatus(0, 0, 10000);
    now = now.addMSecs(100);
    panel->RefreshModuleStatus();
    QCOMPARE(scaled()->palette().color(QPalette::WindowText), normal);
    QCOMPARE(value()->text(), QStringLiteral("10000"));
}

// While the link is lost the values stay as read but look old, with the time of the read in
// their tooltips; a return alone does not take that back, a good poll that reads them does.
void TestModuleStatus::lostLinkMarksTheValuesOld()
{
    const QDateTime readAt(QDate(2025, 3, 5), QTime(14, 7, 9));
    auto sample = [](bool good, const QDateTime &time) {
        PollSample result;
        result.linkGood = good;
        result.time = time;
        return result;
    };
    const QStringList all { "edInputCurrent",   "lbCurrentScaled", "lbInputError",
                            "lbDataIsNotValid", "lbBadChecksum",   "lbADC_ReadError" };

    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    // Lost before anything was read.
    panel->ShowPollSample(sample(false, readAt));
    QCOMPARE(oldLooking(), all);
    QVERIFY(value()->toolTip().contains(QStringLiteral("ещё не считывались")));

    setStatus(0x0018, 0x0001, 20500);
    ModuleImage.inputMode = 1;
    panel->RefreshModuleStatus();
    panel->ShowPollSample(sample(true, readAt));
    QCOMPARE(oldLooking(), QStringList {});
    QCOMPARE(value()->toolTip(), QString());
    QCoreApplication::processEvents();
    const QString shownScaled = scaled()->text();
    const FlagColours shownFlags = flagColours();

    // The look changes at once, before the supervision's probes block the thread.
    PaintRecorder recorder;
    for (QWidget *child : panel->findChildren<QWidget *>())
        child->installEventFilter(&recorder);
    panel->ShowPollSample(sample(false, readAt.addSecs(1)));
    QCOMPARE(oldLooking(), all);
    for (const QString &name : all)
        QVERIFY2(recorder.painted.count(name), qPrintable(name));
    QVERIFY(value()->toolTip().contains(QStringLiteral("05.03.2025 14:07:09")));
    QCOMPARE(value()->palette().color(QPalette::Text), QColor(128, 128, 128));
    QCOMPARE(value()->text(), QStringLiteral("20500"));
    QCOMPARE(scaled()->text(), shownScaled);
    QCOMPARE(flagColours(), shownFlags);

    panel->ShowPollSample(sample(true, readAt.addSecs(2))); // back, nothing read yet
    QCOMPARE(oldLooking(), all);
    QVERIFY(value()->toolTip().contains(QStringLiteral("14:07:09")));

    setStatus(0, 0, 12000);
    panel->RefreshModuleStatus();
    panel->ShowPollSample(sample(true, readAt.addSecs(3)));
    QCOMPARE(oldLooking(), QStringList {});
    QCOMPARE(value()->palette().color(QPalette::Base), Silver);
    QCOMPARE(value()->palette().brush(QPalette::Base).style(), Qt::SolidPattern);
    QCOMPARE(value()->text(), QStringLiteral("12000"));

    // A cycle that read the values and then failed: the tooltip tells that read.
    panel->RefreshModuleStatus();
    panel->ShowPollSample(sample(false, readAt.addSecs(60)));
    QVERIFY(value()->toolTip().contains(QStringLiteral("14:08:09")));
}

// The link lost and back again: each time the value field gets a new hatched brush and a new
// palette with the same look. The picture of each look is kept once, however long the poll runs.
void TestModuleStatus::picturesDoNotGrowWithRepeatedLooks()
{
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    const QDateTime readAt(QDate(2025, 3, 5), QTime(14, 7, 9));
    int second = 0;
    auto loseAndRegain = [&] {
        for (bool good : { false, true }) {
            PollSample sample;
            sample.linkGood = good;
            sample.time = readAt.addSecs(++second);
            if (good)
                panel->RefreshModuleStatus();
            panel->ShowPollSample(sample);
            QCoreApplication::processEvents();
        }
    };
    setStatus(0, 0, 12000);
    loseAndRegain();
    const qint64 afterFirst = CachedChromeBytes(panel.get());
    QVERIFY(afterFirst > 0);
    for (int i = 0; i < 20; ++i)
        loseAndRegain();
    QCOMPARE(CachedChromeBytes(panel.get()), afterFirst);
}

void TestModuleStatus::milliamperesPaintedAtMostTenTimesASecond_data()
{
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<bool>("paintedAtOnce");
    QTest::newRow("same moment") << qint64(0) << false;
    QTest::newRow("99 ms") << qint64(99) << false;
    QTest::newRow("100 ms") << qint64(100) << true;
    QTest::newRow("a second") << qint64(1000) << true;
    QTest::newRow("clock set back") << qint64(-3600 * 1000) << true;
}

// The microampere field is painted with every changed read; the milliampere label beside it
// at most every 100 ms, and then with the newest read.
void TestModuleStatus::milliamperesPaintedAtMostTenTimesASecond()
{
    QFETCH(qint64, gapMs);
    QFETCH(bool, paintedAtOnce);
    PaintRecorder recorder;
    recordPaints(recorder);
    setStatus(0, 0, 4000);
    panel->RefreshModuleStatus();
    QCOMPARE(scaled()->text(), QStringLiteral("4,000 мА"));
    QVERIFY(recorder.painted.count("lbCurrentScaled"));

    recorder.painted.clear();
    now = now.addMSecs(gapMs);
    setStatus(0, 0, 12000);
    panel->RefreshModuleStatus();
    QCOMPARE(value()->text(), QStringLiteral("12000"));
    QVERIFY(recorder.painted.count("edInputCurrent"));
    QCOMPARE(bool(recorder.painted.count("lbCurrentScaled")), paintedAtOnce);
    QCOMPARE(scaled()->text(),
             paintedAtOnce ? QStringLiteral("12,000 мА") : QStringLiteral("4,000 мА"));

    // A later poll with the same reading shows it once its time has come.
    now = now.addMSecs(100);
    panel->RefreshModuleStatus();
    QCOMPARE(scaled()->text(), QStringLiteral("12,000 мА"));
}

// When no poll follows, the timer shows the last read.
void TestModuleStatus::milliamperesCatchUpWhenPollingStops()
{
    PaintRecorder recorder;
    recordPaints(recorder);
    for (quint16 current : { 4000, 5000, 6000 }) {
        setStatus(0, 0, current);
        panel->RefreshModuleStatus();
        now = now.addMSecs(30);
    }
    QCOMPARE(scaled()->text(), QStringLiteral("4,000 мА"));
    auto *timer = panel->findChild<QTimer *>(QStringLiteral("tmScaledCurrent"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(timer->remainingTime() <= 100);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(scaled()->text(), QStringLiteral("6,000 мА"));
    QVERIFY(!timer->isActive());
}

QTEST_MAIN(TestModuleStatus)
#include "tst_modulestatus.moc"
