// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// An accuracy check of the module's input: at each point the engineer feeds a known current,
// the tool averages several readings of register 1026 (µA) and compares them with the
// reference source's value within a tolerance. The calibration wizard keeps one "as found"
// and one "as left" in its record; the check dialog records its own.

enum class ToleranceUnit { PercentOfSpan, Microampere };

struct CheckSetup
{
    // Input mode of register 273: 0 is 0..20 mA, 1 is 4..20 mA.
    quint16 inputMode = 1;
    quint16 integrationTime = 0;
    double tolerance = 0.1;
    ToleranceUnit unit = ToleranceUnit::PercentOfSpan;
    int reads = 5;
    QString instrument;
    QString operatorName;
};

struct CheckPoint
{
    // The current the engineer was asked for, and what the reference source showed, in mA.
    double nominalMa = 0;
    double referenceMa = 0;
    // Mean of the readings of register 1026, in µA.
    double meanUa = 0;
    QList<quint16> readings;
    double deviationUa = 0;
    double deviationPercent = 0;
    bool pass = false;
    // Set when the module reported its input out of range during the readings.
    bool outOfRange = false;
    // The module's output as the engineer measured it, when typed; no verdict.
    std::optional<double> outputMa;
};

struct CheckResult
{
    CheckSetup setup;
    QList<CheckPoint> points;
    // Every planned point measured.
    bool complete = false;

    // Given only for a complete check: every point within the tolerance.
    bool passed() const;
    // The point with the largest deviation; nothing before the first point.
    std::optional<CheckPoint> largestDeviation() const;
};

// The span of the input mode in µA: 20000 for 0..20 mA, 16000 for 4..20 mA.
double SpanUa(quint16 inputMode);
// Five points across the span: 4, 8, 12, 16, 20 mA or 0, 5, 10, 15, 20 mA.
QList<double> DefaultPoints(quint16 inputMode);
double ToleranceUa(const CheckSetup &setup);

// A point from its readings: mean, deviation from the reference, verdict.
CheckPoint EvaluatePoint(const CheckSetup &setup, double nominalMa, double referenceMa,
                         const QList<quint16> &readings, bool outOfRange);

// "PASS" or "FAIL", as stored in the history.
QString VerdictName(bool pass);
// As the engineer reads it: "годен" or "не годен".
QString VerdictText(bool pass);

QJsonObject CheckToJson(const CheckResult &check);
CheckResult CheckFromJson(const QJsonObject &object);
