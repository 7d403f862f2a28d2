// SPDX-License-Identifier: GPL-3.0-or-later
// Writes events of one module as a second copy of the tool would, and prints "done UID" once
// each has been handed over (to the database or the queue), so that a test can kill it at any
// moment and know which events were complete.
//   records_writer SETTINGS_FILE QUEUE_FILE COUNT [db|recorder]
// COUNT 0 writes until killed. The server password, when one is needed, is in
// VK_TEST_PGPASSWORD.
#include "records/recorder.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    const RecordsConfig config = ReadRecordsConfig(args[1]);
    const int count = args[3].toInt();
    const bool direct = args[4] == QLatin1String("db");
    const QString password = qEnvironmentVariable("VK_TEST_PGPASSWORD");
    RecordsDatabase db(config, password);
    Recorder recorder(config, args[2]);
    recorder.setPasswordAsk([&password](const QString &) { return std::optional(password); });
    try {
        if (direct)
            db.open();
        ModuleIdentity module;
        module.typeCode = 18;
        module.letter = QStringLiteral("W");
        module.number = quint16(QCoreApplication::applicationPid() % 2000);
        for (int i = 0; count == 0 || i < count; ++i) {
            RecordEvent event = NewEvent(EventKind::OperatingWrite, module);
            event.payload = { { QStringLiteral("i"), i } };
            if (direct)
                db.insert(event);
            else
                recorder.record(event);
            std::printf("done %s\n", qPrintable(event.uid));
            std::fflush(stdout);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
