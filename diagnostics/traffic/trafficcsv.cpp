// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/trafficcsv.h"

#include "common/exception.h"
#include "diagnostics/traffic/trafficframes.h"
#include "diagnostics/traffic/trafficlog.h"
#include "diagnostics/traffic/traffictext.h"
#include "platform/replacefile.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

namespace {
// Every failed save ends here, as an Exception that names the file in the platform's own
// separators and gives the reason ReplaceFile reported.
void failed(const QString &path, const QString &why)
{
    throw Exception(QStringLiteral("Не удалось сохранить журнал обмена %1: %2")
                        .arg(QDir::toNativeSeparators(path), why));
}
} // namespace

// Both lists follow the column order in which TrafficCsvLine writes its fields: Russian titles and
// English keys, and the dialect builds the header line from them.
QString TrafficCsvHeader(const CsvDialect &dialect)
{
    return dialect.header(
        { QStringLiteral("Время"), QStringLiteral("Станция"), QStringLiteral("Функция"),
          QStringLiteral("Первый регистр"), QStringLiteral("Число регистров"),
          QStringLiteral("Значения"), QStringLiteral("Код"), QStringLiteral("Результат"),
          QStringLiteral("Попытка"), QStringLiteral("Длительность, мс"), QStringLiteral("Запрос"),
          QStringLiteral("Ответ") },
        { QStringLiteral("time"), QStringLiteral("station"), QStringLiteral("function"),
          QStringLiteral("first"), QStringLiteral("count"), QStringLiteral("values"),
          QStringLiteral("code"), QStringLiteral("result"), QStringLiteral("try"),
          QStringLiteral("duration_ms"), QStringLiteral("request"), QStringLiteral("reply") });
}

// Fields follow the header's order. record.time is in milliseconds since the epoch. The duration
// goes from microseconds to milliseconds with three decimals, so 1234 µs is written as 1.234 in
// the dialect's decimal form.
QString TrafficCsvLine(const TrafficRecord &record, const CsvDialect &dialect)
{
    return dialect.join({
        CsvLocalTime(QDateTime::fromMSecsSinceEpoch(record.time), true),
        QString::number(record.station),
        QString::number(record.function),
        QString::number(record.first),
        QString::number(record.count),
        TrafficValuesText(record.values),
        QString::number(record.code),
        TrafficResultText(record.code),
        QString::number(record.tryNumber),
        dialect.decimal(double(record.durationUs) / 1000.0, 3),
        FrameHex(record.request),
        FrameHex(record.reply),
    });
}

void SaveTrafficCsv(const TrafficLog &log, const QString &path, const CsvDialect &dialect)
{
    // The whole text is built in memory before anything touches the disk, starting with whatever
    // the dialect puts at the head of a file, and then handed to ReplaceFile in one write.
    QByteArray text = dialect.fileStart();
    text += TrafficCsvHeader(dialect).toUtf8() + '\n';
    for (int row = 0; row < log.size(); ++row)
        text += TrafficCsvLine(log.at(row), dialect).toUtf8() + '\n';
    // ReplaceFile returns an empty reason on success. The writer reports success only when every
    // byte was written, so a short write also ends in a reason and a thrown Exception.
    const QString reason = platform::ReplaceFile(
        path, [&text](QIODevice &output) { return output.write(text) == text.size(); });
    if (!reason.isEmpty())
        failed(path, reason);
}
