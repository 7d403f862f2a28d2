#include "common/csvdialect.h"

const QByteArray CsvByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

QString CsvJoin(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &field : fields) {
        if (!field.contains(CsvSeparator) && !field.contains(u'"') && !field.contains(u'\n')
            && !field.contains(u'\r')) {
            quoted.append(field);
            continue;
        }
        QString text = field;
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        quoted.append(u'"' + text + u'"');
    }
    return quoted.join(CsvSeparator);
}

QString CsvDecimal(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

QString CsvLocalTime(const QDateTime &time, bool milliseconds)
{
    return time.toString(milliseconds ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}
