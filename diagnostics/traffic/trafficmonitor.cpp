// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/trafficmonitor.h"

#include "common/decimalcomma.h"
#include "common/guard.h"
#include "diagnostics/traffic/trafficcsv.h"
#include "diagnostics/traffic/trafficmodel.h"
#include "diagnostics/traffic/traffictext.h"
#include "link/traffic.h"
#include "platform/filedialog.h"

#include "ui_trafficmonitor.h"

#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>

namespace {
// The one monitor window. QPointer goes null when the window is destroyed, so ShowTrafficMonitor
// then makes a new one.
QPointer<TTrafficMonitor> monitor;

// Column widths from texts as wide as the column's widest, so they fit whatever the font.
void sizeColumns(QTableView *view)
{
    const QFontMetrics metrics = view->fontMetrics();
    // Each column gets two digit widths of room beyond its widest text.
    const int padding = 2 * metrics.horizontalAdvance(u'0');
    // The samples follow the order of TrafficModel::Column, one per column.
    const QString samples[TrafficModel::ColumnCount] = {
        QStringLiteral("00:00:00.000"),
        QStringLiteral("247"),
        QStringLiteral("16 запись"),
        QStringLiteral("65535"),
        QStringLiteral("125"),
        QStringLiteral("65535 65535 65535 65535"),
        QStringLiteral("21"),
        QStringLiteral("Недопустимое значение данных"),
        QStringLiteral("3"),
        QStringLiteral("9999.9"),
        // A read's request and the reply to a read of three registers; longer frames have
        // their tool tips.
        QStringLiteral("00 00 00 00 00 00 00 00"),
        QStringLiteral("00 00 00 00 00 00 00 00 00 00 00"),
    };
    QHeaderView *header = view->horizontalHeader();
    for (int column = 0; column < TrafficModel::ColumnCount; ++column) {
        // Each column takes the wider of its sample in the view's font and its title in the
        // header's font.
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        const int width = std::max(metrics.horizontalAdvance(samples[column]),
                                   header->fontMetrics().horizontalAdvance(title));
        header->resizeSection(column, width + padding);
    }
}
} // namespace

TTrafficMonitor::TTrafficMonitor(QWidget *owner, int ringRows)
    : QWidget(owner, Qt::Window)
    , ui(new Ui::TTrafficMonitor)
    , model_(new TrafficModel(ringRows, this))
{
    ui->setupUi(this);
    ui->tvTraffic->setModel(model_);
    ui->tvTraffic->verticalHeader()->hide();
    // Rows of one height: the view then never measures the thousands of rows it holds.
    ui->tvTraffic->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height of the font's height plus 4 pixels.
    ui->tvTraffic->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    sizeColumns(ui->tvTraffic);
    ui->tvTraffic->horizontalHeader()->setStretchLastSection(true);
    // Wide enough for every column, as far as the screen allows.
    const QMargins margins = layout()->contentsMargins();
    // The width adds up the columns, the vertical scroll bar, the frame on both sides and the
    // layout's side margins. It is capped at the screen's available width, and the window never
    // shrinks below its designed width.
    int wide = ui->tvTraffic->horizontalHeader()->length()
        + ui->tvTraffic->verticalScrollBar()->sizeHint().width() + 2 * ui->tvTraffic->frameWidth()
        + margins.left() + margins.right();
    if (const QScreen *shownOn = screen())
        wide = std::min(wide, shownOn->availableGeometry().width());
    resize(std::max(width(), wide), height());

    // record() enables tmRefresh, and each tick disables it before flushing. A tick therefore
    // comes only when records have arrived since the last one.
    tmRefresh.setInterval(RefreshPeriod);
    ConnectGuarded(&tmRefresh, &Timer::timeout, this, &TTrafficMonitor::tmRefreshTimer);
    ConnectGuarded(ui->btPause, &QPushButton::clicked, this, &TTrafficMonitor::btPauseClick);
    ConnectGuarded(ui->btClear, &QPushButton::clicked, this, &TTrafficMonitor::btClearClick);
    ConnectGuarded(ui->btSave, &QPushButton::clicked, this, &TTrafficMonitor::btSaveClick);
    // The labels show zeros and dashes before any traffic arrives.
    showCounters();
}

TTrafficMonitor::~TTrafficMonitor()
{
    // The sink lambda captures this, so it is removed before the window goes away.
    listen(false);
    delete ui;
}

void TTrafficMonitor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The monitor listens only while it is shown and the pause button is not checked.
    listen(!ui->btPause->isChecked());
}

void TTrafficMonitor::hideEvent(QHideEvent *event)
{
    // A hidden monitor stops listening, so calls made while it is hidden never reach the journal.
    listen(false);
    QWidget::hideEvent(event);
}

void TTrafficMonitor::btPauseClick()
{
    listen(isVisible() && !ui->btPause->isChecked());
}

void TTrafficMonitor::btClearClick()
{
    // After a clear nothing is waiting, so a pending tick has nothing to flush.
    tmRefresh.setEnabled(false);
    model_->clear();
    showCounters();
}

void TTrafficMonitor::btSaveClick()
{
    platform::SaveFileRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Сохранить журнал обмена");
    // The proposed file sits in the documents folder, and its name carries the current date and
    // time to the second.
    request.proposedPath = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(QStringLiteral("traffic_%1.csv")
                                             .arg(QDateTime::currentDateTime().toString(
                                                 QStringLiteral("yyyyMMdd_hhmmss"))));
    request.filter = QStringLiteral("CSV (*.csv)");
    request.folderKey = QStringLiteral("TrafficCsv");
    const QString path = platform::SaveFileName(request);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // Waiting records are flushed first, so the file holds everything received so far and not only
    // the rows already shown.
    tmRefreshTimer();
    // A failed save raises Exception from SaveTrafficCsv, which leaves this handler.
    SaveTrafficCsv(model_->log(), path, ToolCsvDialect());
}

void TTrafficMonitor::listen(bool on)
{
    // Asking for the state already in force does nothing, so the sink is not replaced again.
    if (on == listening)
        return;
    listening = on;
    // Listening installs a sink that feeds record(). Stopping installs an empty one.
    if (on)
        SetTrafficSink([this](const TrafficRecord &r) { record(r); });
    else
        SetTrafficSink({});
}

void TTrafficMonitor::record(const TrafficRecord &record)
{
    // The record only waits in the model; the model flushes by itself once a ring's worth is
    // waiting.
    model_->append(record);
    tmRefresh.setEnabled(true);
}

void TTrafficMonitor::tmRefreshTimer()
{
    tmRefresh.setEnabled(false);
    const QScrollBar *scroll = ui->tvTraffic->verticalScrollBar();
    // A view scrolled to the bottom before the flush is kept at the bottom. A user who scrolled up
    // to read older rows is left where they are.
    const bool following = scroll->value() == scroll->maximum();
    model_->flush();
    showCounters();
    if (following)
        ui->tvTraffic->scrollToBottom();
}

void TTrafficMonitor::showCounters()
{
    const TrafficCounters &counters = model_->log().counters();
    ui->lbRequests->setText(QString::number(counters.requests));
    ui->lbAnswered->setText(QString::number(counters.answered));
    ui->lbNoAnswer->setText(QString::number(counters.noAnswer));
    ui->lbCrc->setText(QString::number(counters.crc));
    ui->lbOther->setText(QString::number(counters.other));

    QStringList byCode;
    for (int code = 1; code <= TrafficCounters::ExceptionCodes; ++code) {
        // Only codes that occurred are listed. Two replies with code 2 and one with code 6 show as
        // "3 (код 2: 2, код 6: 1)".
        if (const qint64 count = counters.exceptions[code - 1])
            byCode.append(QStringLiteral("код %1: %2").arg(code).arg(count));
    }
    ui->lbExceptions->setText(byCode.isEmpty() ? QStringLiteral("0")
                                               : QStringLiteral("%1 (%2)")
                                                     .arg(counters.exceptionTotal())
                                                     .arg(byCode.join(QStringLiteral(", "))));

    // The mean is held in microseconds and shown in milliseconds with one decimal, so 1534.6 µs
    // becomes 1.5. A dash is shown while no call has been timed.
    const auto average = counters.averageUs();
    ui->lbResponseTime->setText(
        average ? QStringLiteral("мин %1   ср %2   макс %3")
                      .arg(TrafficDurationText(counters.minUs, 1),
                           DecimalComma(QString::number(*average / 1000.0, 'f', 1)),
                           TrafficDurationText(counters.maxUs, 1))
                : QStringLiteral("—"));

    // Only a library that hands over the bytes on the wire lets the replies be told apart so.
    if (counters.framed == 0) {
        ui->lbFrameFaults->setText(QStringLiteral("—"));
    } else {
        // Counts are read by FrameFault kind. FrameFault::None, a reply with no fault in its
        // frame, is not listed.
        const auto fault = [&counters](FrameFault kind) {
            return counters.frameFaults[std::size_t(kind)];
        };
        ui->lbFrameFaults->setText(
            QStringLiteral("нет ответа %1, короткий %2, CRC %3, чужая станция %4, чужая функция "
                           "%5, исключение %6")
                .arg(fault(FrameFault::NoReply))
                .arg(fault(FrameFault::Short))
                .arg(fault(FrameFault::Crc))
                .arg(fault(FrameFault::WrongStation))
                .arg(fault(FrameFault::WrongFunction))
                .arg(fault(FrameFault::Exception)));
    }

    // The rows kept against the ring's capacity, which shows how much of the run the journal still
    // covers.
    ui->lbRows->setText(QStringLiteral("Строк в журнале: %1 (хранятся последние %2)")
                            .arg(model_->log().size())
                            .arg(model_->log().capacity()));
}

TTrafficMonitor *ShowTrafficMonitor(QWidget *owner)
{
    // A window is made on the first call, or after the last one was destroyed. Every call then
    // shows it, raises it and activates it, so a repeat call brings the existing window to the
    // front.
    if (!monitor)
        monitor = new TTrafficMonitor(owner);
    monitor->show();
    monitor->raise();
    monitor->activateWindow();
    return monitor;
}
