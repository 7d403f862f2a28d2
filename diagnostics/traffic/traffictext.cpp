// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/traffic/traffictext.h"

#include "common/decimalcomma.h"
#include "link/commerror.h"

#include <QDateTime>
#include <QStringList>

QString TrafficTimeText(qint64 msSinceEpoch)
{
    // The pattern puts a comma before the milliseconds, so a time 250 ms past 14:03:07 local time
    // reads 14:03:07,250.
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toString(QStringLiteral("hh:mm:ss,zzz"));
}

QString TrafficFunctionText(quint8 function)
{
    // Only functions 3 and 16 get a word; any other code prints as its bare decimal number, e.g. 6
    // reads "6".
    switch (function) {
    case 3:
        return QStringLiteral("3 чтение");
    case 16:
        return QStringLiteral("16 запись");
    default:
        return QString::number(function);
    }
}

QString TrafficValuesText(const std::vector<quint16> &values)
{
    QStringList words;
    words.reserve(qsizetype(values.size()));
    for (quint16 value : values)
        words.append(QString::number(value));
    // An empty vector gives an empty string, and a single value gives no blank.
    return words.join(u' ');
}

QString TrafficResultText(qint32 code)
{
    return code == 0 ? QStringLiteral("Успешно") : CommErrorText(code);
}

QString TrafficDurationText(qint64 durationUs, int decimals)
{
    // The window form is the file form passed through DecimalComma, so the two round alike and
    // differ only in the separator.
    return DecimalComma(TrafficDurationFileText(durationUs, decimals));
}

QString TrafficDurationFileText(qint64 durationUs, int decimals)
{
    // Microseconds become milliseconds: 1234567 µs with 2 decimals reads "1234.57".
    return QString::number(double(durationUs) / 1000.0, 'f', decimals);
}
