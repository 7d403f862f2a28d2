// SPDX-License-Identifier: GPL-3.0-or-later
// vk280-certificate FILE: prints the history record given as one JSON line on stdin (an event
// with its "id") to a PDF. vk280ctl runs it, so that vk280ctl itself needs no Qt Gui.
#include "common/exception.h"
#include "records/certificate.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Only the fonts are needed: no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: vk280-certificate FILE < record.json\n");
        return 2;
    }
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QByteArray line = in.readLine().trimmed();
    std::optional<RecordEvent> event = EventFromJson(line);
    if (!event) {
        std::fprintf(stderr, "%s\n", "Запись истории не прочитана");
        return 1;
    }
    event->id = QJsonDocument::fromJson(line).object().value(QStringLiteral("id")).toInteger();
    try {
        WriteCertificatePdf(*event, args[1]);
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
