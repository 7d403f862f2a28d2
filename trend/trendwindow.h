// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "monitor/pollsample.h"
#include "trend/trendplot.h"
#include "trend/trendring.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QCategoryAxis;
class QChart;
class QRubberBand;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace Ui {
class TTrendWindow;
}

// "Тренд": the input current of every poll over the last 1, 5, 15 or 60 minutes, with the 4 and
// 20 mA lines, markers where a status flag was set or the link was lost (the line has a gap
// there), and the statistics of the span shown. While the window is hidden a poll only goes
// into the ring; while it is shown the chart is redrawn at most five times a second, whatever
// the poll period. "Автомасштаб" fits the mA axis to the values shown instead of 0..24 mA; the
// wheel zooms the time axis about the pointer and a box dragged with the mouse zooms to it, until
// "Сбросить масштаб"; the pointer over the plot shows the time and value of the nearest poll.
// The time axis ticks on round times. The ring may be the caller's, filled before the window is
// made: a chart costs the start of the program, so the main window makes this one at its first
// opening.
class TTrendWindow : public QWidget
{
    Q_OBJECT
public:
    // Draws the polls of `ring`, which must outlive the window; without one, the window keeps
    // its own.
    explicit TTrendWindow(QWidget *parent = nullptr, TrendRing *ring = nullptr);
    ~TTrendWindow() override;

    void AddSample(const PollSample &sample);
    // Draws the span and its statistics now.
    void RefreshChart();

    const TrendRing &ring() const { return points; }
    QChart *chart() const { return plotChart; }
    // The span shown: minutes back from the newest poll, or from the moment of the pause.
    int spanMinutes() const;

    // A zoomed part of the chart: its times, and its mA when a box chose them.
    struct Zoom
    {
        qint64 from = 0;
        qint64 to = 0;
        std::optional<std::pair<double, double>> current;
    };
    const std::optional<Zoom> &zoom() const { return zoomed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void cbSpanChange();
    void btPauseClick();
    void btSavePngClick();
    void chkAutoscaleClick();
    void btZoomResetClick();
    // The wheel turned by `steps` notches (positive: towards the user's screen) at `x`.
    void ZoomTime(double steps, const QPointF &at);
    void ZoomToBox(const QRectF &box);
    void ShowCursor(const QPointF &at);
    void HideCursor();
    // The chart's value at a point of the view's viewport.
    QPointF ValueAt(const QPointF &viewportPoint) const;
    void ShowTimeTicks(qint64 from, qint64 to);
    void ShowStats(const TrendStats &stats);
    void ShowSegments(const QList<QList<QPointF>> &lines);
    qint64 SpanEnd() const;
    // The newest poll's time.
    qint64 LiveEnd() const;

    Ui::TTrendWindow *ui;
    std::unique_ptr<TrendRing> ownRing;
    TrendRing &points;
    QChart *plotChart;
    QCategoryAxis *timeAxis;
    QValueAxis *currentAxis;
    QLineSeries *line4mA;
    QLineSeries *line20mA;
    QScatterSeries *flagMarkers;
    QScatterSeries *lossMarkers;
    QScatterSeries *cursorMarker;
    // One series per piece of the broken line, created as needed and kept for reuse.
    QList<QLineSeries *> segments;
    QTimer redrawTimer;
    qint64 pausedAt = 0;
    std::optional<Zoom> zoomed;
    // The times drawn last.
    qint64 shownFrom = 0;
    qint64 shownTo = 0;
    QRubberBand *box = nullptr;
    std::optional<QPoint> boxStart;
};
