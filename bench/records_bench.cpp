// SPDX-License-Identifier: GPL-3.0-or-later
// The module history's costs: one event stored in the SQLite file (the recorder's whole path:
// the queue looked at, one transaction synced to the disk), and the history window opened on a
// module with 10,000 events until it has been painted. Medians, each with its target and PASS
// or MISS. The history is written when an operation has finished, never by the poll cycle.
#include "records/historywindow.h"
#include "records/recorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void verdict(const char *what, double value, double target)
{
    std::printf("%-48s median %8.2f ms  target <= %6.1f ms  %s\n", what, value, target,
                value <= target ? "PASS" : "MISS");
}

ModuleIdentity moduleA()
{
    ModuleIdentity m;
    m.typeCode = 18;
    m.typeText = QStringLiteral("VK (7)280");
    m.letter = QStringLiteral("A");
    m.number = 1;
    m.version = QStringLiteral("01.02");
    return m;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    RecordsConfig config;
    config.file = folder.filePath(QStringLiteral("history.sqlite"));
    Recorder recorder(config, folder.filePath(QStringLiteral("queue.jsonl")));
    // The database opened and its tables made before the timing starts.
    recorder.record(NewEvent(EventKind::ServiceWrite, moduleA()));

    QList<double> record;
    for (int i = 0; i < 300; ++i) {
        RecordEvent e = NewEvent(EventKind::OperatingWrite, moduleA());
        e.payload = { { QStringLiteral("integrationTime"), 100 + i } };
        QElapsedTimer timer;
        timer.start();
        recorder.record(e);
        record.append(double(timer.nsecsElapsed()) / 1e6);
    }
    verdict("one event recorded (SQLite, WAL, synced)", median(record), 5.0);

    // 10,000 events of one module, written in one go.
    {
        RecordsDatabase &db = recorder.database();
        for (int i = 0; i < 10000 - 301; ++i) {
            RecordEvent e = NewEvent(i % 3 ? EventKind::Check : EventKind::Calibration, moduleA());
            e.at = e.at.addSecs(-i * 60);
            e.verdict = i % 2 ? QStringLiteral("PASS") : QStringLiteral("FAIL");
            db.insert(e);
        }
    }
    QList<double> open;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        THistoryWindow window(recorder);
        window.reload(moduleA());
        window.show();
        window.repaint();
        QCoreApplication::processEvents();
        open.append(double(timer.nsecsElapsed()) / 1e6);
    }
    verdict("history window opened with 10,000 events", median(open), 200.0);
    return 0;
}
