// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/trendwindow.h"

#include "common/guard.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/replacefile.h"
#include "trend/statusflags.h"
#include "trend/trendsample.h"
#include "trend/trendscale.h"

#include "ui_trend.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPixmap>
#include <QRubberBand>
#include <QScatterSeries>
#include <QTimeZone>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>

namespace {

// One choice of the span box: its length in minutes, stored as the item's data, and its label.
struct Span
{
    int minutes;
    const char16_t *text;
};
constexpr std::array<Span, 4> Spans {
    { { 1, u"1 мин" }, { 5, u"5 мин" }, { 15, u"15 мин" }, { 60, u"60 мин" } }
};
// Must equal the minutes of one of Spans. Otherwise findData returns -1, the box starts with no
// selection, and spanMinutes() reads 0.
constexpr int DefaultSpanMinutes = 5;

// A poll is drawn at most this long after it arrives, so a burst of polls shares one redraw.
constexpr int RedrawDelayMs = 200;
constexpr qint64 MsPerMinute = 60 * 1000;
// A bucket for every two pixels of the plot, each keeping at most four points of the line: as
// much as the screen can show, and a redraw that costs the same for an hour as for a minute.
constexpr int PixelsPerBucket = 2;
// With the clamp, a plot 600 px wide gets 300 buckets, while one 150 px wide would get 75 and is
// raised to 100.
constexpr int MinBuckets = 100;
constexpr int MaxBuckets = 2000;

// The current axis shows 0..24 mA unless the values go higher; ticks every 4 mA.
constexpr double AxisTopMa = 24;
// The step the fixed axis uses; when the top grows, RefreshChart widens the tick by multiples of
// this.
constexpr double TickMa = 4;
// The most ticks the fixed, unscaled axis may show.
constexpr int MaxTicks = 12;
// Autoscaled, fewer ticks: the labels carry decimals.
constexpr int AutoscaleTicks = 8;
// A time label for every this many pixels of the plot, at most.
constexpr int PixelsPerTimeTick = 90;
// One notch of the wheel shows this much of the time shown.
constexpr double WheelZoom = 0.8;
// Zoomed no closer than this: a few polls at the fastest period.
constexpr qint64 MinZoomMs = 1000;
// A box smaller than this, in pixels, is a click.
constexpr int MinBoxPixels = 5;

// The current line and the cursor marker.
const QColor LineColour(0, 0, 160);
// The dashed 4 mA and 20 mA lines.
const QColor LimitColour(128, 128, 128);
// Markers of polls with a status flag set.
const QColor FlagColour(255, 0, 0);
// Markers of lost polls.
const QColor LossColour(0, 0, 0);

// Always three decimals with a comma, whatever the locale: 12.3456 gives 12,346.
QString Decimal(double value)
{
    return QString::number(value, 'f', 3).replace(u'.', u',');
}

// A dashed grey line named after its value. RefreshChart sets its two ends to the span shown each
// time.
QLineSeries *LimitLine(double milliamperes)
{
    auto *series = new QLineSeries;
    series->setName(QStringLiteral("%1 мА").arg(milliamperes));
    series->setPen(QPen(LimitColour, 1, Qt::DashLine));
    return series;
}

// Border and fill take the same colour, so each marker is solid.
QScatterSeries *Markers(const QString &name, const QColor &colour,
                        QScatterSeries::MarkerShape shape)
{
    auto *series = new QScatterSeries;
    series->setName(name);
    series->setColor(colour);
    series->setBorderColor(colour);
    series->setMarkerShape(shape);
    series->setMarkerSize(7);
    return series;
}

// Only the legend entries are hidden; the series still draws.
void HideFromLegend(QChart *chart, QAbstractSeries *series)
{
    for (QLegendMarker *marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

} // namespace

// With a null ring the window makes and owns a ring of its own. Otherwise points refers to the
// caller's ring, which the window does not own.
TTrendWindow::TTrendWindow(QWidget *parent, TrendRing *ring)
    : QWidget(parent, Qt::Window)
    , ui(new Ui::TTrendWindow)
    , ownRing(ring ? nullptr : std::make_unique<TrendRing>())
    , points(ring ? *ring : *ownRing)
    , plotChart(new QChart)
    , timeAxis(new QCategoryAxis)
    , currentAxis(new QValueAxis)
    , line4mA(LimitLine(4))
    , line20mA(LimitLine(20))
    , flagMarkers(
          Markers(QStringLiteral("Флаги статуса"), FlagColour, QScatterSeries::MarkerShapeCircle))
    , lossMarkers(
          Markers(QStringLiteral("Нет связи"), LossColour, QScatterSeries::MarkerShapeTriangle))
    , cursorMarker(
          Markers(QStringLiteral("Курсор"), LineColour, QScatterSeries::MarkerShapeRectangle))
{
    // The span items are added after setupUi, so cbSpan exists by then.
    ui->setupUi(this);
    for (const Span &span : Spans)
        ui->cbSpan->addItem(QString::fromUtf16(span.text), span.minutes);
    // Selects the default span by its minutes, not by its position in the box.
    ui->cbSpan->setCurrentIndex(ui->cbSpan->findData(DefaultSpanMinutes));

    // The legend sits under the plot.
    plotChart->legend()->setAlignment(Qt::AlignBottom);
    // Room on the right for half the label of a tick at the end of the time axis.
    const int halfLabel
        = QFontMetrics(timeAxis->labelsFont()).horizontalAdvance(QStringLiteral("00:00:00")) / 2;
    // Half the width of 00:00:00 in the axis font is added to the right margin.
    plotChart->setMargins(QMargins(4, 4, 4 + halfLabel, 4));
    // Each time label is centred on its own value instead of between two categories.
    timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    currentAxis->setTitleText(QStringLiteral("мА"));
    currentAxis->setTickType(QValueAxis::TicksDynamic);
    // Only a starting value; RefreshChart resets the anchor to the axis's low end on every redraw.
    currentAxis->setTickAnchor(0);
    currentAxis->setLabelFormat(QStringLiteral("%.0f"));
    plotChart->addAxis(timeAxis, Qt::AlignBottom);
    plotChart->addAxis(currentAxis, Qt::AlignLeft);
    // The axes are added to the chart before any series is attached to them. The current line's
    // segment series are added later, in ShowSegments, and attached the same way.
    for (QAbstractSeries *series : std::initializer_list<QAbstractSeries *> {
             line4mA, line20mA, flagMarkers, lossMarkers, cursorMarker }) {
        plotChart->addSeries(series);
        series->attachAxis(timeAxis);
        series->attachAxis(currentAxis);
    }
    // The 4 and 20 mA lines and the cursor carry no legend entry; the flag and loss markers keep
    // theirs.
    HideFromLegend(plotChart, line4mA);
    HideFromLegend(plotChart, line20mA);
    HideFromLegend(plotChart, cursorMarker);
    // The view made a chart of its own, and giving it ours only releases that one.
    std::unique_ptr<QChart> madeByTheView(ui->chartView->chart());
    // The released chart is deleted by madeByTheView when the constructor returns.
    ui->chartView->setChart(plotChart);
    ui->chartView->setRenderHint(QPainter::Antialiasing);

    // Single-shot, so AddSample's isActive check holds redraws to at most one per interval.
    redrawTimer.setSingleShot(true);
    redrawTimer.setInterval(RedrawDelayMs);
    // Every path that redraws goes through RefreshChart: the timer, the controls, zooms and
    // showEvent.
    ConnectGuarded(&redrawTimer, &QTimer::timeout, this, &TTrendWindow::RefreshChart);
    ConnectGuarded(ui->cbSpan, &QComboBox::currentIndexChanged, this, &TTrendWindow::cbSpanChange);
    ConnectGuarded(ui->btPause, &QPushButton::toggled, this, &TTrendWindow::btPauseClick);
    ConnectGuarded(ui->btSavePng, &QPushButton::clicked, this, &TTrendWindow::btSavePngClick);
    ConnectGuarded(ui->chkAutoscale, &QCheckBox::toggled, this, &TTrendWindow::chkAutoscaleClick);
    ConnectGuarded(ui->btZoomReset, &QPushButton::clicked, this, &TTrendWindow::btZoomResetClick);
    // A child of the viewport, so its geometry uses the same coordinates as the mouse events
    // eventFilter receives.
    box = new QRubberBand(QRubberBand::Rectangle, ui->chartView->viewport());
    // Tracking is on, so moves without a button pressed reach the filter and the cursor follows
    // the mouse.
    ui->chartView->viewport()->setMouseTracking(true);
    // All mouse and wheel handling for the plot goes through eventFilter.
    ui->chartView->viewport()->installEventFilter(this);
    // The bucket and tick counts come from plotArea() as it is now; showEvent redraws again once
    // the window is shown.
    RefreshChart();
}

TTrendWindow::~TTrendWindow()
{
    delete ui;
}

// The minutes stored as item data by the constructor.
int TTrendWindow::spanMinutes() const
{
    return ui->cbSpan->currentData().toInt();
}

// The point is kept even while hidden or paused, so the trend is complete when the window is shown
// or resumed; only the redraw is skipped.
void TTrendWindow::AddSample(const PollSample &sample)
{
    if (!AddTrendSample(points, sample))
        return;
    // The timer starts only when idle, so a steady stream of polls cannot keep pushing the redraw
    // back.
    if (isVisible() && !ui->btPause->isChecked() && !redrawTimer.isActive())
        redrawTimer.start();
}

// While paused, the span keeps ending at the time of pausing as polls arrive.
qint64 TTrendWindow::SpanEnd() const
{
    if (ui->btPause->isChecked())
        return pausedAt;
    return LiveEnd();
}

// The right edge sits on the newest poll rather than the clock. The clock is used only when the
// ring is empty.
qint64 TTrendWindow::LiveEnd() const
{
    return points.empty() ? QDateTime::currentMSecsSinceEpoch() : points.newest().time;
}

// Stopping the timer lets a redraw from any cause also cover the polls that were waiting for it.
void TTrendWindow::RefreshChart()
{
    redrawTimer.stop();
    // A zoom fixes both ends. Otherwise the span ends at SpanEnd and starts the chosen minutes
    // before it, e.g. five minutes back.
    const qint64 to = zoomed ? zoomed->to : SpanEnd();
    const qint64 from = zoomed ? zoomed->from : to - spanMinutes() * MsPerMinute;
    // ZoomTime and ShowCursor work from these stored ends.
    shownFrom = from;
    shownTo = to;
    // A plot area 1000 px wide gives 500 buckets.
    const int buckets
        = std::clamp(int(plotChart->plotArea().width()) / PixelsPerBucket, MinBuckets, MaxBuckets);
    const TrendPlot plot = PlotSpan(points, from, to, buckets);

    double low = 0;
    double top = AxisTopMa;
    double tick = TickMa;
    // The axis is chosen in this order: the box zoom's own current range, then autoscale when
    // there are good polls, then the fixed axis from 0.
    if (zoomed && zoomed->current) {
        std::tie(low, top) = *zoomed->current;
        // Only the tick is taken from AutoscaleRange; the box's edges stay as drawn.
        tick = AutoscaleRange(low, top, AutoscaleTicks).tick;
    } else if (ui->chkAutoscale->isChecked() && plot.stats.count > 0) {
        const AxisRange range = AutoscaleRange(plot.stats.min, plot.stats.max, AutoscaleTicks);
        low = range.low;
        top = range.high;
        tick = range.tick;
    } else {
        if (plot.stats.count > 0)
            top = std::max(top, std::ceil(plot.stats.max / TickMa) * TickMa);
        // A top of 24 gives 24 / 4 / 12 = 0.5, which rounds up to 1 and a tick of 4; a top of 52
        // gives 1.08, which rounds up to 2 and a tick of 8.
        tick = TickMa * std::ceil(top / TickMa / MaxTicks);
    }
    currentAxis->setRange(low, top);
    // Ticks fall on low plus whole multiples of tick.
    currentAxis->setTickAnchor(low);
    currentAxis->setTickInterval(tick);
    // Enough decimals to tell ticks apart: 0.5 gives 1, 0.02 gives 2, 0.005 gives 3. The 1e-9
    // stops a log10 just over a whole number from adding a digit.
    const int decimals = tick >= 1 ? 0 : int(std::ceil(-std::log10(tick) - 1e-9));
    currentAxis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    ShowTimeTicks(from, to);

    // The limit lines run exactly from one edge of the span to the other.
    line4mA->replace({ QPointF(double(from), 4), QPointF(double(to), 4) });
    line20mA->replace({ QPointF(double(from), 20), QPointF(double(to), 20) });
    ShowSegments(plot.segments);
    flagMarkers->replace(plot.flagged);
    // Along the bottom of the plot, where no reading can hide them.
    QList<QPointF> losses;
    losses.reserve(plot.losses.size());
    // The loss markers sit a fiftieth of the axis height above its bottom.
    for (qint64 time : plot.losses)
        losses.append(QPointF(double(time), low + (top - low) / 50));
    lossMarkers->replace(losses);
    ShowStats(plot.stats);
    // Reset is enabled only while zoomed.
    ui->btZoomReset->setEnabled(zoomed.has_value());
}

void TTrendWindow::ShowTimeTicks(qint64 from, qint64 to)
{
    // Every old label is removed; the labels are rebuilt for the new span below.
    for (const QString &label : timeAxis->categoriesLabels())
        timeAxis->remove(label);
    // At least two time labels, however narrow the plot.
    const int maxTicks = std::max(2, int(plotChart->plotArea().width()) / PixelsPerTimeTick);
    const qint64 step = TimeTickStep(to - from, maxTicks);
    // Minute steps show HH:mm, second steps HH:mm:ss.
    const QString format
        = step % MsPerMinute == 0 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss");
    // The offset is taken at from and used for every tick, so across a summer-time change later
    // ticks keep the earlier offset.
    const qint64 offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(from).offsetFromUtc()) * 1000;
    timeAxis->setStartValue(double(from));
    // With a 10 s step, the first tick falls on the first local :x0 second at or after from, and
    // each next tick is 10 s later, up to to.
    for (qint64 tick = FirstTimeTick(from, step, offsetMs); tick <= to; tick += step)
        timeAxis->append(QDateTime::fromMSecsSinceEpoch(tick).toString(format), double(tick));
    timeAxis->setRange(double(from), double(to));
}

// Series are added when needed and never removed. A redraw with fewer segments empties the extra
// ones, which are reused when the link is lost again.
void TTrendWindow::ShowSegments(const QList<QList<QPointF>> &lines)
{
    while (segments.size() < lines.size()) {
        auto *series = new QLineSeries;
        series->setName(QStringLiteral("Ток, мА"));
        series->setPen(QPen(LineColour, 1.5));
        plotChart->addSeries(series);
        series->attachAxis(timeAxis);
        series->attachAxis(currentAxis);
        // One legend entry for the whole line.
        if (!segments.isEmpty())
            HideFromLegend(plotChart, series);
        segments.append(series);
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Series past the segments needed are cleared only when they hold points, which skips
        // clearing a series that is already empty.
        if (i < lines.size())
            segments[i]->replace(lines[i]);
        else if (segments[i]->count() > 0)
            segments[i]->clear();
    }
}

// With no good polls each value shows a dash, while the count still shows 0.
void TTrendWindow::ShowStats(const TrendStats &stats)
{
    const bool any = stats.count > 0;
    auto show = [any](QLabel *label, const QString &name, double value) {
        label->setText(name + (any ? Decimal(value) + QStringLiteral(" мА") : QStringLiteral("—")));
    };
    show(ui->lbMin, QStringLiteral("Мин: "), stats.min);
    show(ui->lbMax, QStringLiteral("Макс: "), stats.max);
    show(ui->lbMean, QStringLiteral("Среднее: "), stats.mean);
    show(ui->lbStdDev, QStringLiteral("СКО: "), stats.stdDev);
    ui->lbCount->setText(QStringLiteral("Опросов: %1").arg(stats.count));
}

// Redraws on show, since AddSample starts no redraw while the window is hidden.
void TTrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    RefreshChart();
}

// A hidden window runs no pending redraw.
void TTrendWindow::hideEvent(QHideEvent *event)
{
    redrawTimer.stop();
    QWidget::hideEvent(event);
}

// A new span drops any zoom and follows the live span again.
void TTrendWindow::cbSpanChange()
{
    zoomed.reset();
    RefreshChart();
}

// Under a zoom, toggling autoscale drops only the box's current range, so the checkbox decides the
// axis; the zoomed time stays.
void TTrendWindow::chkAutoscaleClick()
{
    if (zoomed)
        zoomed->current.reset();
    RefreshChart();
}

// Drops the zoom entirely, time and current.
void TTrendWindow::btZoomResetClick()
{
    zoomed.reset();
    RefreshChart();
}

// Maps a viewport pixel to chart values, x in ms since the epoch and y in mA, through scene and
// chart coordinates.
QPointF TTrendWindow::ValueAt(const QPointF &viewportPoint) const
{
    const QPointF scene = ui->chartView->mapToScene(viewportPoint.toPoint());
    return plotChart->mapToValue(plotChart->mapFromScene(scene));
}

// The time under the pointer stays put while both edges move toward it. With one step, scale 0.8,
// span 0..10000 and the pointer at 5000, the result is 1000..9000; negative steps zoom out.
void TTrendWindow::ZoomTime(double steps, const QPointF &at)
{
    // Clamped so a pointer beside the plot zooms about the nearer edge.
    const double pointer = std::clamp(ValueAt(at).x(), double(shownFrom), double(shownTo));
    const double scale = std::pow(WheelZoom, steps);
    auto from = qint64(pointer - (pointer - double(shownFrom)) * scale);
    auto to = qint64(pointer + (double(shownTo) - pointer) * scale);
    // A span under a second is refused, and the view stays as it was.
    if (to - from < MinZoomMs)
        return;
    // Zoomed out to the whole span or beyond: back to following it.
    if (to - from >= spanMinutes() * MsPerMinute) {
        zoomed.reset();
    } else {
        std::optional<std::pair<double, double>> current;
        // A box zoom's current range is kept through wheel zooms.
        if (zoomed)
            current = zoomed->current;
        zoomed = Zoom { from, to, current };
    }
    RefreshChart();
}

// The box's corners give both the time and the current range. The top of the box is the higher mA
// value, hence the min and max.
void TTrendWindow::ZoomToBox(const QRectF &area)
{
    const QPointF a = ValueAt(area.topLeft());
    const QPointF b = ValueAt(area.bottomRight());
    const auto from = qint64(std::min(a.x(), b.x()));
    const auto to = qint64(std::max(a.x(), b.x()));
    // Too short a time, and the box is ignored.
    if (to - from < MinZoomMs)
        return;
    zoomed = Zoom { from, to, std::pair { std::min(a.y(), b.y()), std::max(a.y(), b.y()) } };
    RefreshChart();
}

// The cursor hides when the mouse is outside the plot area or when no answered poll falls in the
// span shown.
void TTrendWindow::ShowCursor(const QPointF &at)
{
    if (!plotChart->plotArea().contains(
            plotChart->mapFromScene(ui->chartView->mapToScene(at.toPoint())))) {
        HideCursor();
        return;
    }
    // Searches only the span shown and skips lost polls.
    const auto index = NearestPoll(points, qint64(ValueAt(at).x()), shownFrom, shownTo);
    if (!index) {
        HideCursor();
        return;
    }
    const TrendPoint &poll = points[*index];
    const double milliamperes = Milliamperes(poll.current);
    // The marker sits on the poll itself, not under the pointer.
    cursorMarker->replace({ QPointF(double(poll.time), milliamperes) });
    ui->lbCursor->setText(
        QStringLiteral("%1   %2 мА")
            .arg(QDateTime::fromMSecsSinceEpoch(poll.time).toString(QStringLiteral("HH:mm:ss,zzz")),
                 Decimal(milliamperes)));
}

void TTrendWindow::HideCursor()
{
    if (cursorMarker->count() > 0)
        cursorMarker->clear();
    ui->lbCursor->clear();
}

bool TTrendWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other watched object are passed to the base class.
    if (watched != ui->chartView->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // A notch is 120 in angleDelta, so one notch gives one step and a fine wheel gives
        // fractions. Rolling away zooms in. Returning true keeps the view from also scrolling.
        ZoomTime(wheel->angleDelta().y() / 120.0, wheel->position());
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons go on to the view untouched.
        if (mouse->button() != Qt::LeftButton)
            break;
        // A set boxStart marks a drag in progress for the move and release cases below.
        boxStart = mouse->position().toPoint();
        box->setGeometry(QRect(*boxStart, QSize()));
        box->show();
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (boxStart)
            box->setGeometry(QRect(*boxStart, mouse->position().toPoint()).normalized());
        ShowCursor(mouse->position());
        // Moves are consumed only while a box is being dragged; the cursor follows either way.
        return boxStart.has_value();
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release without a drag started here, or of another button, is passed on.
        if (!boxStart || mouse->button() != Qt::LeftButton)
            break;
        const QRect area = QRect(*boxStart, mouse->position().toPoint()).normalized();
        boxStart.reset();
        box->hide();
        // A box under five pixels in either direction counts as a click and zooms nothing.
        if (area.width() >= MinBoxPixels && area.height() >= MinBoxPixels)
            ZoomToBox(area);
        return true;
    }
    // The event still passes on after the cursor is hidden.
    case QEvent::Leave:
        HideCursor();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Checking freezes the span at the newest poll. Unchecking only redraws, because SpanEnd no longer
// reads pausedAt.
void TTrendWindow::btPauseClick()
{
    if (ui->btPause->isChecked())
        pausedAt = LiveEnd();
    RefreshChart();
}

void TTrendWindow::btSavePngClick()
{
    // The proposed name carries the local time, like the recorder's.
    const QString proposed = QDir::home().filePath(
        QStringLiteral("trend-%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QString path
        = platform::SaveFileName({ this, QStringLiteral("Сохранить как PNG"), proposed,
                                   QStringLiteral("PNG (*.png)"), QStringLiteral("TrendPng") });
    if (path.isEmpty())
        return;
    // .png is added only when the name has no suffix at all; a name with another suffix is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    // grab captures the whole window, controls and statistics included, not just the chart.
    const QImage picture = grab().toImage();
    // The writing is handed to ReplaceFile as a callback; a non-empty result is the reason shown
    // in the message.
    const QString reason = platform::ReplaceFile(
        path, [&picture](QIODevice &output) { return picture.save(&output, "PNG"); });
    if (!reason.isEmpty())
        platform::ShowMessageBox({ this,
                                   QStringLiteral("Не удалось сохранить рисунок в файл %1: %2.")
                                       .arg(QDir::toNativeSeparators(path), reason),
                                   QStringLiteral("VK280_View"), platform::MsgIcon::Error,
                                   platform::MsgButtons::Ok, platform::MsgResult::Ok });
}
