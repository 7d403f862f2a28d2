// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/accuracycheckdata.h"

#include <QJsonArray>

#include <cmath>

bool CheckResult::passed() const
{
    // An unfinished check or one without points never passes, even when every measured point is
    // within the tolerance.
    if (!complete || points.isEmpty())
        return false;
    for (const CheckPoint &point : points)
        if (!point.pass)
            return false;
    return true;
}

std::optional<CheckPoint> CheckResult::largestDeviation() const
{
    std::optional<CheckPoint> largest;
    // The comparison is strict on magnitudes, so of two equal deviations the earlier point is
    // kept, and the sign is ignored: -30 µA wins over +20 µA.
    for (const CheckPoint &point : points)
        if (!largest || std::abs(point.deviationUa) > std::abs(largest->deviationUa))
            largest = point;
    return largest;
}

double SpanUa(quint16 inputMode)
{
    // Any mode other than 0 is taken as 4..20 mA.
    return inputMode == 0 ? 20000.0 : 16000.0;
}

QList<double> DefaultPoints(quint16 inputMode)
{
    // Mode 0 gets the 0..20 mA points; every other mode gets the 4..20 mA ones, matching SpanUa.
    if (inputMode == 0)
        return { 0, 5, 10, 15, 20 };
    return { 4, 8, 12, 16, 20 };
}

double ToleranceUa(const CheckSetup &setup)
{
    // A percentage is turned into µA over the mode's span: 0.1 % in mode 1 is 0.1 × 16000 / 100 =
    // 16 µA.
    return setup.unit == ToleranceUnit::Microampere
        ? setup.tolerance
        : setup.tolerance * SpanUa(setup.inputMode) / 100.0;
}

CheckPoint EvaluatePoint(const CheckSetup &setup, double nominalMa, double referenceMa,
                         const QList<quint16> &readings, bool outOfRange)
{
    CheckPoint point;
    point.nominalMa = nominalMa;
    point.referenceMa = referenceMa;
    point.readings = readings;
    point.outOfRange = outOfRange;
    // Readings are summed as double, so no number of whole µA readings can overflow; without
    // readings the mean is 0.
    double sum = 0;
    for (quint16 value : readings)
        sum += value;
    point.meanUa = readings.isEmpty() ? 0 : sum / double(readings.size());
    // The reference in mA is scaled to µA to match the readings: readings 12003 and 12005 give a
    // mean of 12004, and against a reference of 12.000 mA the deviation is +4 µA, which in mode 1
    // is 4 / 16000 × 100 = +0.025 %.
    point.deviationUa = point.meanUa - referenceMa * 1000.0;
    point.deviationPercent = point.deviationUa / SpanUa(setup.inputMode) * 100.0;
    // A tolerance met to the last hundredth of a µA passes: the mean of whole readings should
    // not fail on rounding.
    point.pass = !readings.isEmpty() && !outOfRange
        && std::abs(point.deviationUa) <= ToleranceUa(setup) + 1e-6;
    return point;
}

QString VerdictName(bool pass)
{
    return pass ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}

QString VerdictText(bool pass)
{
    return pass ? QStringLiteral("годен") : QStringLiteral("не годен");
}

QJsonObject CheckToJson(const CheckResult &check)
{
    const CheckSetup &s = check.setup;
    QJsonArray points;
    for (const CheckPoint &p : check.points) {
        QJsonArray readings;
        for (quint16 value : p.readings)
            readings.append(value);
        QJsonObject point { { QStringLiteral("nominalMa"), p.nominalMa },
                            { QStringLiteral("referenceMa"), p.referenceMa },
                            { QStringLiteral("meanUa"), p.meanUa },
                            { QStringLiteral("readings"), readings },
                            { QStringLiteral("deviationUa"), p.deviationUa },
                            { QStringLiteral("deviationPercent"), p.deviationPercent },
                            { QStringLiteral("pass"), p.pass },
                            { QStringLiteral("outOfRange"), p.outOfRange } };
        if (p.outputMa)
            point.insert(QStringLiteral("outputMa"), *p.outputMa);
        points.append(point);
    }
    // The unit is stored as the word "uA" or "percent" that CheckFromJson reads back.
    return { { QStringLiteral("inputMode"), s.inputMode },
             { QStringLiteral("integrationTime"), s.integrationTime },
             { QStringLiteral("tolerance"), s.tolerance },
             { QStringLiteral("toleranceUnit"),
               s.unit == ToleranceUnit::Microampere ? QStringLiteral("uA")
                                                    : QStringLiteral("percent") },
             { QStringLiteral("reads"), s.reads },
             { QStringLiteral("complete"), check.complete },
             { QStringLiteral("points"), points } };
}

CheckResult CheckFromJson(const QJsonObject &o)
{
    CheckResult check;
    CheckSetup &s = check.setup;
    // A missing inputMode reads as 1 (4..20 mA), the same default CheckSetup has; other missing
    // numbers read as 0 and missing flags as false.
    s.inputMode = quint16(o.value(QStringLiteral("inputMode")).toInt(1));
    s.integrationTime = quint16(o.value(QStringLiteral("integrationTime")).toInt());
    s.tolerance = o.value(QStringLiteral("tolerance")).toDouble();
    // Only the exact word "uA" gives µA; any other or missing unit reads as percent of span.
    s.unit = o.value(QStringLiteral("toleranceUnit")).toString() == QLatin1String("uA")
        ? ToleranceUnit::Microampere
        : ToleranceUnit::PercentOfSpan;
    s.reads = o.value(QStringLiteral("reads")).toInt();
    check.complete = o.value(QStringLiteral("complete")).toBool();
    for (const QJsonValue &value : o.value(QStringLiteral("points")).toArray()) {
        const QJsonObject p = value.toObject();
        CheckPoint point;
        point.nominalMa = p.value(QStringLiteral("nominalMa")).toDouble();
        point.referenceMa = p.value(QStringLiteral("referenceMa")).toDouble();
        point.meanUa = p.value(QStringLiteral("meanUa")).toDouble();
        for (const QJsonValue &reading : p.value(QStringLiteral("readings")).toArray())
            point.readings.append(quint16(reading.toInt()));
        point.deviationUa = p.value(QStringLiteral("deviationUa")).toDouble();
        point.deviationPercent = p.value(QStringLiteral("deviationPercent")).toDouble();
        // Verdicts and deviations are taken as stored, not computed again from the readings, so a
        // protocol shows what was decided when the check ran.
        point.pass = p.value(QStringLiteral("pass")).toBool();
        point.outOfRange = p.value(QStringLiteral("outOfRange")).toBool();
        // The key decides presence, so a point without outputMa stays empty and does not turn into
        // 0 mA.
        if (p.contains(QStringLiteral("outputMa")))
            point.outputMa = p.value(QStringLiteral("outputMa")).toDouble();
        check.points.append(point);
    }
    return check;
}
