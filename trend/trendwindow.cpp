#include "trend/trendwindow.h"

#include "common/guard.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/replacefile.h"
#include "trend/statusflags.h"
#include "trend/trendsample.h"

#include "ui_trend.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPixmap>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

struct Span
{
    int minutes;
    const char16_t *text;
};
constexpr std::array<Span, 4> Spans {
    { { 1, u"1 мин" }, { 5, u"5 мин" }, { 15, u"15 мин" }, { 60, u"60 мин" } }
};
constexpr int DefaultSpanMinutes = 5;

constexpr int RedrawDelayMs = 200;
constexpr qint64 MsPerMinute = 60 * 1000;
// A bucket for every two pixels of the plot, each keeping at most four points of the line: as
// much as the screen can show, and a redraw that costs the same for an hour as for a minute.
constexpr int PixelsPerBucket = 2;
constexpr int MinBuckets = 100;
constexpr int MaxBuckets = 2000;

// The current axis shows 0..24 mA unless the values go higher; ticks every 4 mA.
constexpr double AxisTopMa = 24;
constexpr double TickMa = 4;
constexpr int MaxTicks = 12;

const QColor LineColour(0, 0, 160);
const QColor LimitColour(128, 128, 128);
const QColor FlagColour(255, 0, 0);
const QColor LossColour(0, 0, 0);

QString Decimal(double value)
{
    return QString::number(value, 'f', 3).replace(u'.', u',');
}

QLineSeries *LimitLine(double milliamperes)
{
    auto *series = new QLineSeries;
    series->setName(QStringLiteral("%1 мА").arg(milliamperes));
    series->setPen(QPen(LimitColour, 1, Qt::DashLine));
    return series;
}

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

void HideFromLegend(QChart *chart, QAbstractSeries *series)
{
    for (QLegendMarker *marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

} // namespace

TTrendWindow::TTrendWindow(QWidget *parent, TrendRing *ring)
    : QWidget(parent, Qt::Window)
    , ui(new Ui::TTrendWindow)
    , ownRing(ring ? nullptr : std::make_unique<TrendRing>())
    , points(ring ? *ring : *ownRing)
    , plotChart(new QChart)
    , timeAxis(new QDateTimeAxis)
    , currentAxis(new QValueAxis)
    , line4mA(LimitLine(4))
    , line20mA(LimitLine(20))
    , flagMarkers(
          Markers(QStringLiteral("Флаги статуса"), FlagColour, QScatterSeries::MarkerShapeCircle))
    , lossMarkers(
          Markers(QStringLiteral("Нет связи"), LossColour, QScatterSeries::MarkerShapeTriangle))
{
    ui->setupUi(this);
    for (const Span &span : Spans)
        ui->cbSpan->addItem(QString::fromUtf16(span.text), span.minutes);
    ui->cbSpan->setCurrentIndex(ui->cbSpan->findData(DefaultSpanMinutes));

    plotChart->legend()->setAlignment(Qt::AlignBottom);
    plotChart->setMargins(QMargins(4, 4, 4, 4));
    timeAxis->setTickCount(7);
    currentAxis->setTitleText(QStringLiteral("мА"));
    currentAxis->setTickType(QValueAxis::TicksDynamic);
    currentAxis->setTickAnchor(0);
    currentAxis->setLabelFormat(QStringLiteral("%.0f"));
    plotChart->addAxis(timeAxis, Qt::AlignBottom);
    plotChart->addAxis(currentAxis, Qt::AlignLeft);
    for (QAbstractSeries *series :
         std::initializer_list<QAbstractSeries *> { line4mA, line20mA, flagMarkers, lossMarkers }) {
        plotChart->addSeries(series);
        series->attachAxis(timeAxis);
        series->attachAxis(currentAxis);
    }
    HideFromLegend(plotChart, line4mA);
    HideFromLegend(plotChart, line20mA);
    // The view made a chart of its own, and giving it ours only releases that one.
    std::unique_ptr<QChart> madeByTheView(ui->chartView->chart());
    ui->chartView->setChart(plotChart);
    ui->chartView->setRenderHint(QPainter::Antialiasing);

    redrawTimer.setSingleShot(true);
    redrawTimer.setInterval(RedrawDelayMs);
    ConnectGuarded(&redrawTimer, &QTimer::timeout, this, &TTrendWindow::RefreshChart);
    ConnectGuarded(ui->cbSpan, &QComboBox::currentIndexChanged, this, &TTrendWindow::cbSpanChange);
    ConnectGuarded(ui->btPause, &QPushButton::toggled, this, &TTrendWindow::btPauseClick);
    ConnectGuarded(ui->btSavePng, &QPushButton::clicked, this, &TTrendWindow::btSavePngClick);
    RefreshChart();
}

TTrendWindow::~TTrendWindow()
{
    delete ui;
}

int TTrendWindow::spanMinutes() const
{
    return ui->cbSpan->currentData().toInt();
}

void TTrendWindow::AddSample(const PollSample &sample)
{
    if (!AddTrendSample(points, sample))
        return;
    if (isVisible() && !ui->btPause->isChecked() && !redrawTimer.isActive())
        redrawTimer.start();
}

qint64 TTrendWindow::SpanEnd() const
{
    if (ui->btPause->isChecked())
        return pausedAt;
    return LiveEnd();
}

qint64 TTrendWindow::LiveEnd() const
{
    return points.empty() ? QDateTime::currentMSecsSinceEpoch() : points.newest().time;
}

void TTrendWindow::RefreshChart()
{
    redrawTimer.stop();
    const qint64 to = SpanEnd();
    const qint64 from = to - spanMinutes() * MsPerMinute;
    const int buckets
        = std::clamp(int(plotChart->plotArea().width()) / PixelsPerBucket, MinBuckets, MaxBuckets);
    const TrendPlot plot = PlotSpan(points, from, to, buckets);

    double top = AxisTopMa;
    if (plot.stats.count > 0)
        top = std::max(top, std::ceil(plot.stats.max / TickMa) * TickMa);
    currentAxis->setRange(0, top);
    currentAxis->setTickInterval(TickMa * std::ceil(top / TickMa / MaxTicks));
    timeAxis->setFormat(spanMinutes() > 15 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));

    line4mA->replace({ QPointF(double(from), 4), QPointF(double(to), 4) });
    line20mA->replace({ QPointF(double(from), 20), QPointF(double(to), 20) });
    ShowSegments(plot.segments);
    flagMarkers->replace(plot.flagged);
    // Along the bottom of the plot, where no reading can hide them.
    QList<QPointF> losses;
    losses.reserve(plot.losses.size());
    for (qint64 time : plot.losses)
        losses.append(QPointF(double(time), top / 50));
    lossMarkers->replace(losses);
    ShowStats(plot.stats);
}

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
        if (i < lines.size())
            segments[i]->replace(lines[i]);
        else if (segments[i]->count() > 0)
            segments[i]->clear();
    }
}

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

void TTrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    RefreshChart();
}

void TTrendWindow::hideEvent(QHideEvent *event)
{
    redrawTimer.stop();
    QWidget::hideEvent(event);
}

void TTrendWindow::cbSpanChange()
{
    RefreshChart();
}

void TTrendWindow::btPauseClick()
{
    if (ui->btPause->isChecked())
        pausedAt = LiveEnd();
    RefreshChart();
}

void TTrendWindow::btSavePngClick()
{
    const QString proposed = QDir::home().filePath(
        QStringLiteral("trend-%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QString path
        = platform::SaveFileName({ this, QStringLiteral("Сохранить как PNG"), proposed,
                                   QStringLiteral("PNG (*.png)"), QStringLiteral("TrendPng") });
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    const QImage picture = grab().toImage();
    const QString reason = platform::ReplaceFile(
        path, [&picture](QIODevice &output) { return picture.save(&output, "PNG"); });
    if (!reason.isEmpty())
        platform::ShowMessageBox({ this,
                                   QStringLiteral("Не удалось сохранить рисунок в файл %1: %2.")
                                       .arg(QDir::toNativeSeparators(path), reason),
                                   QStringLiteral("VK280_View"), platform::MsgIcon::Error,
                                   platform::MsgButtons::Ok, platform::MsgResult::Ok });
}
