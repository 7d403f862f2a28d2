#include "diagnostics/traffic/trafficcsv.h"

#include "common/exception.h"
#include "diagnostics/traffic/trafficlog.h"
#include "diagnostics/traffic/traffictext.h"
#include "platform/replacefile.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

namespace {
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The engineer's local time, with its offset so that the moment is never in doubt.
QString localTimeWithOffset(qint64 msSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

void failed(const QString &path, const QString &why)
{
    throw Exception(QStringLiteral("Не удалось сохранить журнал обмена %1: %2")
                        .arg(QDir::toNativeSeparators(path), why));
}
} // namespace

QString TrafficCsvHeader()
{
    return QStringLiteral("time,station,function,first,count,values,code,result,try,duration_ms");
}

QString TrafficCsvLine(const TrafficRecord &record)
{
    const QStringList fields {
        localTimeWithOffset(record.time),  QString::number(record.station),
        QString::number(record.function),  QString::number(record.first),
        QString::number(record.count),     TrafficValuesText(record.values),
        QString::number(record.code),      csvField(TrafficResultText(record.code)),
        QString::number(record.tryNumber), TrafficDurationFileText(record.durationUs, 3),
    };
    return fields.join(u',');
}

void SaveTrafficCsv(const TrafficLog &log, const QString &path)
{
    QByteArray text("\xEF\xBB\xBF");
    text += TrafficCsvHeader().toUtf8() + '\n';
    for (int row = 0; row < log.size(); ++row)
        text += TrafficCsvLine(log.at(row)).toUtf8() + '\n';
    const QString reason = platform::ReplaceFile(
        path, [&text](QIODevice &output) { return output.write(text) == text.size(); });
    if (!reason.isEmpty())
        failed(path, reason);
}
