// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/historyexport.h"

#include <QJsonDocument>
#include <QStringList>

namespace {
QString csvField(const QString &text)
{
    // A field is quoted only when it holds a comma, a quote or a line break; others are written as
    // they are.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    // Quotes inside are doubled: a"b is written as "a""b".
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString optionalDate(const std::optional<QDate> &date)
{
    // An unknown date gives an empty field rather than an invalid one.
    return date ? date->toString(Qt::ISODate) : QString();
}
} // namespace

QString EventsCsv(const QList<RecordEvent> &events)
{
    // The header names must stay in the order of the fields below, twelve of each.
    QString csv = QStringLiteral("id,time_utc,event,type,registration,version,manufactured,"
                                 "operator,instrument,verdict,tool_version,payload\n");
    for (const RecordEvent &e : events) {
        const QStringList fields {
            QString::number(e.id),
            MomentText(e.at),
            KindName(e.kind),
            e.module.typeText,
            e.module.registration(),
            e.module.version,
            optionalDate(e.module.manufactured),
            e.operatorName,
            e.instrument,
            e.verdict,
            e.toolVersion,
            QString::fromUtf8(QJsonDocument(e.payload).toJson(QJsonDocument::Compact)),
        };
        QStringList quoted;
        for (const QString &field : fields)
            quoted.append(csvField(field));
        // Every line, the last one too, ends with a line feed.
        csv += quoted.join(u',') + u'\n';
    }
    return csv;
}

QJsonObject EventToJsonObject(const RecordEvent &e)
{
    // The same fields as a CSV line, under the JSON key names; the payload stays an object instead
    // of text.
    return { { QStringLiteral("id"), e.id },
             { QStringLiteral("time"), MomentText(e.at) },
             { QStringLiteral("event"), KindName(e.kind) },
             { QStringLiteral("type"), e.module.typeText },
             { QStringLiteral("registration"), e.module.registration() },
             { QStringLiteral("version"), e.module.version },
             { QStringLiteral("manufactured"), optionalDate(e.module.manufactured) },
             { QStringLiteral("operator"), e.operatorName },
             { QStringLiteral("instrument"), e.instrument },
             { QStringLiteral("verdict"), e.verdict },
             { QStringLiteral("toolVersion"), e.toolVersion },
             { QStringLiteral("payload"), e.payload } };
}

QJsonObject ModuleSummaryToJson(const ModuleSummary &s, int intervalMonths)
{
    // A moment that is not known becomes JSON null, not an empty string, so scripts can test for
    // it.
    const auto moment = [](const std::optional<QDateTime> &at) {
        return at ? QJsonValue(MomentText(*at)) : QJsonValue();
    };
    // The due date follows from the last calibration and the interval; when DueDate gives nothing,
    // "due" is null.
    const std::optional<QDate> due = DueDate(s.lastCalibration, intervalMonths);
    return { { QStringLiteral("type"), s.module.typeText },
             { QStringLiteral("typeCode"), s.module.typeCode },
             { QStringLiteral("letter"), s.module.letter },
             { QStringLiteral("number"), s.module.number },
             { QStringLiteral("registration"), s.module.registration() },
             { QStringLiteral("version"), s.module.version },
             { QStringLiteral("lastCalibration"), moment(s.lastCalibration) },
             { QStringLiteral("lastCheck"), moment(s.lastCheck) },
             { QStringLiteral("lastCheckVerdict"), s.lastCheckVerdict },
             { QStringLiteral("due"), due ? QJsonValue(due->toString(Qt::ISODate)) : QJsonValue() },
             { QStringLiteral("events"), s.events } };
}
