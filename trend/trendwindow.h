#pragma once

#include "monitor/pollsample.h"
#include "trend/trendplot.h"
#include "trend/trendring.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QChart;
class QDateTimeAxis;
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
// the poll period. The ring may be the caller's, filled before the window is made: a chart
// costs the start of the program, so the main window makes this one at its first opening.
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

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void cbSpanChange();
    void btPauseClick();
    void btSavePngClick();
    void ShowStats(const TrendStats &stats);
    void ShowSegments(const QList<QList<QPointF>> &lines);
    qint64 SpanEnd() const;
    // The newest poll's time.
    qint64 LiveEnd() const;

    Ui::TTrendWindow *ui;
    std::unique_ptr<TrendRing> ownRing;
    TrendRing &points;
    QChart *plotChart;
    QDateTimeAxis *timeAxis;
    QValueAxis *currentAxis;
    QLineSeries *line4mA;
    QLineSeries *line20mA;
    QScatterSeries *flagMarkers;
    QScatterSeries *lossMarkers;
    // One series per piece of the broken line, created as needed and kept for reuse.
    QList<QLineSeries *> segments;
    QTimer redrawTimer;
    qint64 pausedAt = 0;
};
