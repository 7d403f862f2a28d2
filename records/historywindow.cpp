// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/historywindow.h"

#include "common/exception.h"
#include "common/guard.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "records/accuracycheckdata.h"
#include "records/certificate.h"
#include "records/eventsmodel.h"
#include "records/historyexport.h"
#include "records/recorder.h"

#include "ui_historywindow.h"

#include <QDir>
#include <QHeaderView>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {
QString dateText(const std::optional<QDateTime> &at)
{
    // The date only, in local time; empty when the moment is not known.
    return at ? at->toLocalTime().toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString documents(const QString &name)
{
    // Proposed file names go into the user's documents folder.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name);
}
} // namespace

THistoryWindow::THistoryWindow(Recorder &recorder, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(new Ui::THistoryWindow)
    , recorder(recorder)
    , model(new EventsModel(this))
{
    ui->setupUi(this);
    ui->tvEvents->setModel(model);
    ui->tvEvents->horizontalHeader()->setStretchLastSection(true);
    ui->tvEvents->setWordWrap(false);
    // Widths from the longest texts the columns hold: measuring ten thousand rows would cost
    // more than the rows themselves.
    const QFontMetrics metrics(ui->tvEvents->font());
    // One sample per column for the first five; the last column stretches to the window's width
    // instead.
    const char16_t *const widest[] = { u"00.00.0000 00:00:00", u"Запись служебных параметров",
                                       u"не годен", u"Иванов И. И.", u"Эталонный прибор" };
    // Each width is the wider of its sample and its header, plus 24 pixels so the text does not
    // touch the cell edges.
    for (int column = 0; column < 5; ++column)
        ui->tvEvents->setColumnWidth(
            column,
            qMax(metrics.horizontalAdvance(QString::fromUtf16(widest[column])),
                 metrics.horizontalAdvance(
                     model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()))
                + 24);
    ui->sgModules->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->sgModules->horizontalHeader()->setStretchLastSection(true);
    ConnectGuarded(ui->sgModules, &QTableWidget::itemSelectionChanged, this,
                   &THistoryWindow::sgModulesSelect);
    ConnectGuarded(ui->btCertificate, &QPushButton::clicked, this,
                   &THistoryWindow::btCertificateClick);
    ConnectGuarded(ui->btExportCsv, &QPushButton::clicked, this, &THistoryWindow::btExportCsvClick);
    ConnectGuarded(ui->btRefresh, &QPushButton::clicked, this, &THistoryWindow::btRefreshClick);
    ConnectGuarded(ui->btClose, &QPushButton::clicked, this, [this] { close(); });
    // A starting size; the user can change it.
    resize(940, 560);
}

THistoryWindow::~THistoryWindow()
{
    delete ui;
}

void THistoryWindow::reload(const std::optional<ModuleIdentity> &select)
{
    // Signals are blocked so clearing and refilling the module table does not load events for each
    // passing selection; sgModulesSelect is called once at the end instead.
    const QSignalBlocker blocker(ui->sgModules);
    // Everything is cleared before the database is read, so a failing read leaves an empty window
    // with the error, not the old rows.
    ui->sgModules->setRowCount(0);
    model->setEvents({});
    modules.clear();
    QString place = QStringLiteral("База данных: ") + recorder.config().placeText();
    // The recorder's status text is shown under the place only when it has one.
    if (const QString waiting = recorder.statusText(); !waiting.isEmpty())
        place += u'\n' + waiting;
    try {
        modules = recorder.database().modules();
    } catch (const Exception &error) {
        ui->lbPlace->setText(place + u'\n' + error.message());
        return;
    }
    ui->lbPlace->setText(place);
    const QDate today = platform::Today();
    ui->sgModules->setRowCount(int(modules.size()));
    // The first module is selected by default; -1 when there are no modules, so nothing is
    // selected.
    int selected = modules.isEmpty() ? -1 : 0;
    for (int row = 0; row < modules.size(); ++row) {
        const ModuleSummary &s = modules[row];
        // When several rows match the requested module, the last one wins.
        if (select && s.module.sameModule(*select))
            selected = row;
        const std::optional<QDate> due
            = DueDate(s.lastCalibration, recorder.config().intervalMonths);
        // The check column holds the date and verdict of the last check, or nothing when no check
        // was made.
        const QString check = s.lastCheck ? dateText(s.lastCheck) + QStringLiteral(", ")
                + VerdictText(s.lastCheckVerdict == QLatin1String("PASS"))
                                          : QString();
        const QStringList texts { (s.module.typeText.isEmpty() ? QString()
                                                               : s.module.typeText + u' ')
                                      + QStringLiteral("№ ") + s.module.registration(),
                                  s.module.version,
                                  dateText(s.lastCalibration),
                                  due ? due->toString(QStringLiteral("dd.MM.yyyy")) : QString(),
                                  check,
                                  QString::number(s.events) };
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // A due date before today is red; a module due today is not.
            if (column == 3 && due && *due < today)
                item->setForeground(QColor(255, 0, 0));
            // The last check's verdict colour: green for "PASS", red for any other.
            if (column == 4 && s.lastCheck)
                item->setForeground(s.lastCheckVerdict == QLatin1String("PASS")
                                        ? QColor(0, 128, 0)
                                        : QColor(255, 0, 0));
            ui->sgModules->setItem(row, column, item);
        }
    }
    if (selected >= 0)
        ui->sgModules->selectRow(selected);
    // Called by hand because the blocker kept the selection change from reaching it.
    sgModulesSelect();
}

void THistoryWindow::sgModulesSelect()
{
    const int row = ui->sgModules->currentRow();
    // No current row, as after an empty or failed reload, leaves the event list empty.
    if (row < 0 || row >= modules.size()) {
        model->setEvents({});
        return;
    }
    // The list is filled with the light form of the events the false argument asks for.
    model->setEvents(recorder.database().events(modules[row].moduleId, false));
    // Shows the end of the list after each module change.
    ui->tvEvents->scrollToBottom();
}

QList<RecordEvent> THistoryWindow::selectedEvents() const
{
    const int module = ui->sgModules->currentRow();
    if (module < 0 || module >= modules.size())
        return {};
    // The list holds no payloads: the export reads the module's events whole.
    QSet<qint64> wanted;
    // With no selected rows the set stays empty and the whole history of the module is exported.
    for (const QModelIndex &index : ui->tvEvents->selectionModel()->selectedRows())
        wanted.insert(model->event(index.row()).id);
    QList<RecordEvent> events = recorder.database().events(modules[module].moduleId);
    if (!wanted.isEmpty())
        events.removeIf([&wanted](const RecordEvent &e) { return !wanted.contains(e.id); });
    return events;
}

void THistoryWindow::btCertificateClick()
{
    // The current event is used, not the selection, so one protocol is written even when several
    // rows are selected.
    const QModelIndex current = ui->tvEvents->currentIndex();
    if (!current.isValid())
        throw Exception(QStringLiteral("Выберите событие, протокол которого нужен"));
    // The event is read again by its id, as the list's copy has no payload; an event no longer
    // stored raises an error.
    const std::optional<RecordEvent> stored
        = recorder.database().event(model->event(current.row()).id);
    if (!stored)
        throw Exception(QStringLiteral("Запись больше не найдена в истории"));
    const RecordEvent &e = *stored;
    platform::SaveFileRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Сохранить протокол");
    request.proposedPath
        = documents(QStringLiteral("%1_%2_%3.pdf")
                        .arg(KindName(e.kind), e.module.registration(),
                             e.at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"))));
    request.filter = QStringLiteral("PDF (*.pdf)");
    // An empty path means the dialog was cancelled, and nothing is written.
    const QString path = platform::SaveFileName(request);
    if (!path.isEmpty())
        WriteCertificatePdf(e, path);
}

void THistoryWindow::btExportCsvClick()
{
    const QList<RecordEvent> events = selectedEvents();
    if (events.isEmpty())
        throw Exception(QStringLiteral("Нет событий для экспорта"));
    platform::SaveFileRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Экспорт истории");
    request.proposedPath
        = documents(QStringLiteral("history_%1.csv").arg(events.first().module.registration()));
    request.filter = QStringLiteral("CSV (*.csv)");
    const QString path = platform::SaveFileName(request);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    const QByteArray csv = EventsCsv(events).toUtf8();
    // A short write counts as a failure, and commit is reached only when the whole text was
    // written, so a failed export never replaces the existing file.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}

void THistoryWindow::btRefreshClick()
{
    // The module is taken from the current row before the reload clears the table, so the same
    // module is selected again afterwards.
    const int row = ui->sgModules->currentRow();
    // The recorder retries first, so the status text and module list that reload reads reflect
    // that attempt.
    recorder.retry();
    reload(row >= 0 && row < modules.size() ? std::optional(modules[row].module) : std::nullopt);
}
