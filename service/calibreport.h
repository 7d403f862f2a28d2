#pragma once

#include "service/calibdata.h"

#include <QDate>
#include <QString>

// The record of one finished calibration, for the owner of the module (a PDF certificate) and
// for a production line (one CSV line per module in a journal file).
struct CalibrationReport
{
    QDate date;
    // The module as its service registers name it.
    QString typeText;
    QString registration;
    QString versionText;
    QString manufactured;
    QString calibrated;
    // The link it was calibrated over.
    QString port;
    qint32 baud = 0;
    quint8 parity = 0;
    quint8 station = 0;
    CalibReadings readings;
    // In force while the readings were taken, and stored at the end with the numbers they were
    // encoded from.
    TCalibData::CoefficientWords wordsDuring = TCalibData::NeutralWords;
    TCalibData::CoefficientWords wordsAfter = TCalibData::NeutralWords;
    CalibNumbers numbersAfter;
};

// From a finished calibration, the module identity in ModuleImage, the link settings and today.
CalibrationReport MakeCalibrationReport(const TCalibData &calibration);

// A one-page PDF certificate. Raises Exception when the file cannot be written.
void WriteReportPdf(const CalibrationReport &report, const QString &path);

// The journal: comma-separated, numbers with a decimal point, the header line first.
QString JournalHeader();
QString JournalLine(const CalibrationReport &report);
// Appends the report's line, writing the header first into a new or empty file. Raises
// Exception when the file cannot be written.
void AppendToJournal(const CalibrationReport &report, const QString &path);
// The journal kept beside the reports: one file for every module saved into that folder.
QString JournalPathFor(const QString &reportPath);
