// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trendscale.h"
#include "trend/trendwindow.h"

#include "messageboxes.h"
#include "platform/filedialog.h"
#include "tempexecutable.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

// The trend window fed poll by poll, as the poll cycle feeds it.
class TestTrendWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pollsLandInTheSeries();
    void hiddenWindowOnlyFillsTheRing();
    void linkLossLeavesAGapAndAMarker();
    void statisticsFollowTheSpanAndThePause();
    void savePng_data();
    void savePng();
    void wheelAndBoxZoomThenReset();
    void autoscaleFitsTheValues();
    void cursorShowsTheNearestPoll();

private:
    template<typename T> T *control(const char *name) const
    {
        // Looks up a child of the trend window by object name and type; null when there is none.
        return window->findChild<T *>(QLatin1String(name));
    }
    QString label(const char *name) { return control<QLabel>(name)->text(); }
    // One poll at Start plus the given seconds; the current is in thousandths of a milliampere, so
    // 12000 is drawn as 12.0 mA.
    void feed(int second, bool linkGood, quint16 current, quint16 dataFlags = 0);
    // One list of points for each non-empty line series named "Ток, мА", so a gap in the drawing
    // shows as two lists.
    QList<QList<QPointF>> segments() const;
    // The points of the first scatter series with this name; an empty list when there is none.
    QList<QPointF> markers(const QString &name) const;
    // Where a chart value is in the chart view's viewport.
    QPoint viewportPoint(const QPointF &value) const;
    QValueAxis *currentAxis() const
    {
        // Takes the first vertical axis of the chart as the current axis.
        return qobject_cast<QValueAxis *>(window->chart()->axes(Qt::Vertical).first());
    }
    // A window shown with a ramp from 4 to 16 mA over the last minute of its polls.
    void showRamp();

    // The picture's folder is remembered in a settings file of the test's own.
    std::unique_ptr<TempExecutable> exe;
    // Made anew in init for each test, so every test starts with an empty ring.
    std::unique_ptr<TTrendWindow> window;
};

namespace {
// Every sample time and every expected point is an offset in seconds from this one moment.
const QDateTime Start(QDate(2026, 3, 1), QTime(10, 0));

// The chart point for a poll: x is milliseconds since the epoch, y is milliamperes.
QPointF At(int second, double milliamperes)
{
    return QPointF(double(Start.addSecs(second).toMSecsSinceEpoch()), milliamperes);
}
} // namespace

void TestTrendWindow::init()
{
    exe = std::make_unique<TempExecutable>();
    window = std::make_unique<TTrendWindow>();
}

void TestTrendWindow::cleanup()
{
    // The window goes first, then the save hook, whose lambdas capture test locals, and then the
    // temporary executable.
    window.reset();
    platform::SetSaveFileHook({});
    exe.reset();
}

void TestTrendWindow::feed(int second, bool linkGood, quint16 current, quint16 dataFlags)
{
    PollSample sample;
    sample.time = Start.addSecs(second);
    sample.linkGood = linkGood;
    sample.currentValue = current;
    sample.dataFlags = dataFlags;
    window->AddSample(sample);
}

QList<QList<QPointF>> TestTrendWindow::segments() const
{
    QList<QList<QPointF>> lines;
    for (QAbstractSeries *series : window->chart()->series()) {
        auto *line = qobject_cast<QLineSeries *>(series);
        if (line && line->name() == QStringLiteral("Ток, мА") && line->count() > 0)
            lines.append(line->points());
    }
    return lines;
}

QList<QPointF> TestTrendWindow::markers(const QString &name) const
{
    for (QAbstractSeries *series : window->chart()->series()) {
        if (auto *scatter = qobject_cast<QScatterSeries *>(series);
            scatter && scatter->name() == name)
            return scatter->points();
    }
    return {};
}

void TestTrendWindow::pollsLandInTheSeries()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QList<QPointF> expected;
    for (int second = 0; second < 20; ++second) {
        const quint16 current = quint16(4000 + 800 * second);
        // Only second 7 has a data flag set: its marker sits at 4000 + 800 × 7 = 9600, that is 9.6
        // mA.
        feed(second, true, current, second == 7 ? 1 : 0);
        expected.append(At(second, current / 1000.0));
    }
    // Shown windows are redrawn by RefreshChart; the test calls it so the series hold every sample
    // fed so far.
    window->RefreshChart();
    QCOMPARE(segments(), QList<QList<QPointF>> { expected });
    QCOMPARE(markers(QStringLiteral("Флаги статуса")), QList<QPointF> { At(7, 9.6) });
    QVERIFY(markers(QStringLiteral("Нет связи")).isEmpty());
}

void TestTrendWindow::hiddenWindowOnlyFillsTheRing()
{
    // While hidden, samples only go into the ring: 1000 are kept, and nothing is drawn or counted.
    for (int second = 0; second < 1000; ++second)
        feed(second, true, 12000);
    QCOMPARE(window->ring().size(), std::size_t(1000));
    QVERIFY(segments().isEmpty());
    QCOMPARE(label("lbCount"), QStringLiteral("Опросов: 0"));

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The default span of five minutes back from the newest poll.
    QCOMPARE(window->spanMinutes(), 5);
    QCOMPARE(segments().size(), 1);
    // A five-minute span is 300 s back from the newest poll at 999, so it starts at 699; both ends
    // count, making 301 polls.
    QCOMPARE(segments()[0].first(), At(1000 - 1 - 300, 12.0));
    QCOMPARE(segments()[0].last(), At(999, 12.0));
    QCOMPARE(label("lbCount"), QStringLiteral("Опросов: 301"));
}

void TestTrendWindow::linkLossLeavesAGapAndAMarker()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Thirty good polls at 8 mA, ten failed ones, then twenty good polls at 16 mA.
    for (int second = 0; second < 30; ++second)
        feed(second, true, 8000);
    // A failed poll and the probes after it keep the last good values: none may be drawn.
    for (int second = 30; second < 40; ++second)
        feed(second, false, 8000);
    for (int second = 40; second < 60; ++second)
        feed(second, true, 16000);
    window->RefreshChart();

    const auto lines = segments();
    // The failed polls split the line in two, one ending at 29 s and one starting at 40 s.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].last(), At(29, 8.0));
    QCOMPARE(lines[1].first(), At(40, 16.0));
    const QList<QPointF> losses = markers(QStringLiteral("Нет связи"));
    // One marker for the whole run of failures, placed at its first poll.
    QCOMPARE(losses.size(), 1);
    QCOMPARE(losses[0].x(), At(30, 0).x());
    // Only the 30 + 20 good polls are counted; failed polls are not.
    QCOMPARE(label("lbCount"), QStringLiteral("Опросов: 50"));
}

void TestTrendWindow::statisticsFollowTheSpanAndThePause()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Nine minutes at 1 mA, then one poll each of 4, 8, 12, 16 and 20 mA in the last minute.
    for (int second = 0; second < 540; second += 10)
        feed(second, true, 1000);
    // Polls at 560, 570, 580, 590 and 600 s; at 0..530 s in steps of 10 there are 54 polls at 1
    // mA.
    for (int i = 0; i < 5; ++i)
        feed(560 + 10 * i, true, quint16(4000 * (i + 1)));

    auto *span = control<QComboBox>("cbSpan");
    // The span entries carry their minutes as item data; one minute back from 600 s covers only
    // the last five polls.
    span->setCurrentIndex(span->findData(1));
    QCOMPARE(label("lbMin"), QStringLiteral("Мин: 4,000 мА"));
    QCOMPARE(label("lbMax"), QStringLiteral("Макс: 20,000 мА"));
    QCOMPARE(label("lbMean"), QStringLiteral("Среднее: 12,000 мА"));
    // Deviations from 12 are ±8, ±4 and 0, so the squares sum to 160; 160 / 4 = 40 and √40 ≈
    // 6.325, meaning the sum is divided by n − 1.
    QCOMPARE(label("lbStdDev"), QStringLiteral("СКО: 6,325 мА"));
    QCOMPARE(label("lbCount"), QStringLiteral("Опросов: 5"));

    span->setCurrentIndex(span->findData(15));
    QCOMPARE(label("lbMin"), QStringLiteral("Мин: 1,000 мА"));
    // Fifteen minutes covers all 54 + 5 = 59 polls.
    QCOMPARE(label("lbCount"), QStringLiteral("Опросов: 59"));

    // Paused, the span stays where it was while the polls go on into the ring.
    control<QPushButton>("btPause")->click();
    // A poll at 30 mA while paused goes into the ring, which now has 60 polls, but does not reach
    // the statistics until the window resumes.
    feed(610, true, 30000);
    window->RefreshChart();
    QCOMPARE(label("lbMax"), QStringLiteral("Макс: 20,000 мА"));
    QCOMPARE(window->ring().size(), std::size_t(60));
    control<QPushButton>("btPause")->click();
    // Resuming brings the paused poll into the span: the maximum becomes 30 mA and the count
    // becomes 60.
    QCOMPARE(label("lbMax"), QStringLiteral("Макс: 30,000 мА"));
    QCOMPARE(label("lbCount"), QStringLiteral("Опросов: 60"));
}

void TestTrendWindow::savePng_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");
    // When the chosen name has no suffix, ".png" is added to it.
    QTest::newRow("name as chosen") << "trend.png"
                                    << "trend.png";
    QTest::newRow("no suffix: .png added") << "trend"
                                           << "trend.png";
}

void TestTrendWindow::savePng()
{
    QFETCH(QString, chosen);
    QFETCH(QString, saved);
    QTemporaryDir dir;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (int second = 0; second < 60; ++second)
        feed(second, true, 12000);

    platform::SetSaveFileHook(
        [&](const platform::SaveFileRequest &) { return std::optional(dir.filePath(chosen)); });
    control<QPushButton>("btSavePng")->click();
    const QImage image(dir.filePath(saved), "PNG");
    // The picture is of the whole window in device pixels: the window size times its pixel ratio.
    QCOMPARE(image.size(), window->size() * window->devicePixelRatio());

    // Cancelled: nothing is written.
    platform::SetSaveFileHook([](const platform::SaveFileRequest &) { return std::nullopt; });
    // The earlier picture is removed first, so an empty folder afterwards shows that the cancelled
    // save wrote nothing.
    QVERIFY(QFile::remove(dir.filePath(saved)));
    control<QPushButton>("btSavePng")->click();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {});
}

QPoint TestTrendWindow::viewportPoint(const QPointF &value) const
{
    QChart *chart = window->chart();
    // A chart value becomes chart coordinates, then scene coordinates, then a point in the view's
    // viewport, where the mouse events are sent.
    return control<QChartView>("chartView")
        ->mapFromScene(chart->mapToScene(chart->mapToPosition(value)));
}

void TestTrendWindow::showRamp()
{
    // A fixed size, so the chart values map to the same pixels on every run.
    window->resize(800, 500);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // 61 polls, one a second; the current is 4000 + 200 × second, so it runs from 4 mA at 0 s to
    // 16 mA at 60 s.
    for (int second = 0; second <= 60; ++second)
        feed(second, true, quint16(4000 + 200 * second));
    window->RefreshChart();
}

// The wheel narrows the time shown about the pointer; a box zooms to its times and currents;
// "Сбросить масштаб" goes back to the span and the fixed axis.
void TestTrendWindow::wheelAndBoxZoomThenReset()
{
    showRamp();
    auto *reset = control<QPushButton>("btZoomReset");
    // Reset is disabled until some zoom is in place.
    QVERIFY(!reset->isEnabled());
    QWidget *viewport = control<QChartView>("chartView")->viewport();

    const QPoint middle = viewportPoint(At(30, 10));
    // One notch, a delta of 120, at the point of 30 s.
    QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QVERIFY(window->zoom());
    const qint64 span = 5 * 60 * 1000;
    // The zoomed time is expected to be 80% of the 300 000 ms span, 240 000 ms, give or take 2 s.
    QVERIFY2(qAbs(window->zoom()->to - window->zoom()->from - span * 8 / 10) < 2000,
             qPrintable(QString::number(window->zoom()->to - window->zoom()->from)));
    const auto pointer = qint64(At(30, 0).x());
    // The narrowed range still contains the time under the pointer.
    QVERIFY(window->zoom()->from < pointer && window->zoom()->to > pointer);
    QVERIFY(reset->isEnabled());

    // A box from (10 s, 12 mA) to (40 s, 6 mA).
    const QPoint corner = viewportPoint(At(10, 12));
    const QPoint opposite = viewportPoint(At(40, 6));
    // Press, move and release draw the box; the zoom then holds its times and its current range.
    QTest::mousePress(viewport, Qt::LeftButton, {}, corner);
    QTest::mouseMove(viewport, opposite);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, opposite);
    QVERIFY(window->zoom() && window->zoom()->current);
    const qint64 pixelMs = 1000;
    // Corners are expected within one second and 0.2 mA of the chosen values, since they are
    // mapped through pixels.
    QVERIFY(qAbs(window->zoom()->from - qint64(At(10, 0).x())) < pixelMs);
    QVERIFY(qAbs(window->zoom()->to - qint64(At(40, 0).x())) < pixelMs);
    QVERIFY(qAbs(currentAxis()->min() - 6) < 0.2);
    QVERIFY(qAbs(currentAxis()->max() - 12) < 0.2);

    // Reset clears the zoom and puts the fixed 0..24 mA axis back.
    QTest::mouseClick(reset, Qt::LeftButton);
    QVERIFY(!window->zoom());
    QCOMPARE(currentAxis()->min(), 0.0);
    QCOMPARE(currentAxis()->max(), 24.0);
}

// The fixed 0..24 mA axis is the default; "Автомасштаб" fits it to the ramp and back.
void TestTrendWindow::autoscaleFitsTheValues()
{
    showRamp();
    QCOMPARE(currentAxis()->min(), 0.0);
    QCOMPARE(currentAxis()->max(), 24.0);
    auto *autoscale = control<QCheckBox>("chkAutoscale");
    QVERIFY(!autoscale->isChecked());
    autoscale->click();
    // The expected range comes from AutoscaleRange for the ramp's minimum of 4 mA and maximum of
    // 16 mA.
    const AxisRange expected = AutoscaleRange(4, 16, 8);
    QCOMPARE(currentAxis()->min(), expected.low);
    QCOMPARE(currentAxis()->max(), expected.high);
    autoscale->click();
    QCOMPARE(currentAxis()->max(), 24.0);
}

void TestTrendWindow::cursorShowsTheNearestPoll()
{
    showRamp();
    QWidget *viewport = control<QChartView>("chartView")->viewport();
    // Just after the poll of second 20 (8 mA), nearer it than the next.
    QTest::mouseMove(viewport, viewportPoint(QPointF(At(20, 8).x() + 200, 12)));
    // The cursor marker moves to the nearest poll, not to the mouse position.
    QCOMPARE(markers(QStringLiteral("Курсор")), QList<QPointF> { At(20, 8) });
    QVERIFY2(label("lbCursor").endsWith(QStringLiteral("   8,000 мА")),
             qPrintable(label("lbCursor")));
    // The label starts with the poll time given to the millisecond, with a comma before the
    // milliseconds.
    QVERIFY(
        label("lbCursor").startsWith(Start.addSecs(20).toString(QStringLiteral("HH:mm:ss,zzz"))));
}

QTEST_MAIN(TestTrendWindow)
#include "tst_trendwindow.moc"
