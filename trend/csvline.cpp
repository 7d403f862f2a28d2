// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/csvline.h"

#include "trend/statusflags.h"

#include <QStringList>

namespace {
// The columns of a line: time, µA, mA, the four flags of AllStatusFlags, modem state, slave mask
// and link. CsvLine pads a lost-link line to this count, so every line has as many fields as the
// header.
constexpr int ColumnCount = 10;

// Uses only integer arithmetic, so nothing is rounded. 12345 µA gives 12, then the dialect's
// decimal point, then 345; 5 µA gives 0, the point and 005, because the remainder is padded to
// three digits.
QString Milliamperes(quint16 microamperes, const CsvDialect &dialect)
{
    return QStringLiteral("%1%2%3")
        .arg(microamperes / 1000)
        .arg(dialect.decimalPoint)
        .arg(microamperes % 1000, 3, 10, QLatin1Char('0'));
}
} // namespace

QString CsvHeader(const CsvDialect &dialect)
{
    return dialect.header(
        QStringList { QStringLiteral("Время"), QStringLiteral("Ток, мкА"),
                      QStringLiteral("Ток, мА"), QStringLiteral("Выход за диапазон"),
                      QStringLiteral("Данные недостоверны"), QStringLiteral("Ошибка КС параметров"),
                      QStringLiteral("Ошибка чтения АЦП"), QStringLiteral("Состояние HART-модема"),
                      QStringLiteral("Подчиненные устройства"), QStringLiteral("Связь") },
        QStringList { QStringLiteral("time"), QStringLiteral("current_ua"),
                      QStringLiteral("current_ma"), QStringLiteral("out_of_range"),
                      QStringLiteral("data_invalid"), QStringLiteral("parameter_crc_error"),
                      QStringLiteral("adc_error"), QStringLiteral("modem_state"),
                      QStringLiteral("slave_mask"), QStringLiteral("link") });
}

// A line on a good link fills all ten fields. A line on a lost link gets its time, eight empty
// fields and the link's 0, so each column still lines up with its header.
QString CsvLine(const PollSample &sample, const CsvDialect &dialect)
{
    QStringList fields;
    fields.reserve(ColumnCount);
    fields << CsvLocalTime(sample.time, true);
    if (sample.linkGood) {
        fields << QString::number(sample.currentValue)
               << Milliamperes(sample.currentValue, dialect);
        // Gives one 0 or 1 per flag, in the order of AllStatusFlags, which is the order of the
        // header's four flag columns.
        for (StatusFlag flag : AllStatusFlags)
            fields << QString::number(int(StatusFlagSet(sample, flag)));
        // The slave status is written as four hexadecimal digits after 0x, e.g. 161 becomes
        // 0x00A1. Only the digits are uppercased, because toUpper applies to the arg alone and
        // leaves the 0x prefix lowercase.
        fields << QString::number(sample.modemState)
               << QStringLiteral("0x")
                + QStringLiteral("%1").arg(sample.slaveStatus, 4, 16, QLatin1Char('0')).toUpper();
    } else {
        // The time already fills one field and the link column is appended after the loop, so
        // stopping at ColumnCount - 1 adds exactly eight empty fields.
        while (fields.size() < ColumnCount - 1)
            fields << QString();
    }
    fields << QString::number(int(sample.linkGood));
    return dialect.join(fields);
}
