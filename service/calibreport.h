// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/accuracycheckdata.h"
#include "records/recordevent.h"
#include "service/calibdata.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The module and the link of a calibration, taken when it began: the report needs nothing from
// the module afterwards, so it is saved also when the link has gone.
struct CalibratedModule
{
    // The module as its service registers name it.
    QString typeText;
    QString registration;
    QString versionText;
    QString manufactured;
    // The calibration date the module held before this calibration cleared it.
    QString calibratedBefore;
    // The link it was calibrated over.
    QString port;
    qint32 baud = 0;
    quint8 parity = 0;
    quint8 station = 0;
};

// From the service registers in ModuleImage (just read) and the link settings in force.
CalibratedModule CalibratedModuleFromImage();

// Who calibrated, and against which reference instrument, as the engineer typed them.
struct CalibrationSigners
{
    QString operatorName;
    QString reference;
};

// The record of one finished calibration, for the owner of the module (a PDF certificate) and
// for a production line (one CSV line per calibration in a journal file).
struct CalibrationReport
{
    // When the computed coefficients were stored.
    QDateTime finished;
    QString toolVersion;
    CalibrationSigners signers;
    CalibratedModule module;
    CalibReadings readings;
    // In force while the readings were taken, and stored at the end with the numbers they were
    // encoded from.
    TCalibData::CoefficientWords wordsDuring = TCalibData::NeutralWords;
    TCalibData::CoefficientWords wordsAfter = TCalibData::NeutralWords;
    CalibNumbers numbersAfter;
    // The accuracy checks the engineer ran from the wizard before and after the calibration.
    std::optional<CheckResult> asFound;
    std::optional<CheckResult> asLeft;
};

// From a finished calibration; the tool's version from its version information.
CalibrationReport MakeCalibrationReport(const CalibratedModule &module,
                                        const TCalibData &calibration, const QDateTime &finished,
                                        const CalibrationSigners &signers);

// The calibration as the module history keeps it: readings, coefficient words, dates, signers,
// the checks before and after, for the module `module`; the verdict is that of the check after.
RecordEvent CalibrationEvent(const CalibrationReport &report, const ModuleIdentity &module);

// The certificate's page: module, readings, coefficients, the tables of the checks where they
// were run, the signature line.
QString CalibrationReportHtml(const CalibrationReport &report);
// A PDF of CalibrationReportHtml. Raises Exception when the file cannot be written.
void WriteReportPdf(const CalibrationReport &report, const QString &path);

// The journal, in the tool's CSV dialect (common/csvdialect.h): the header line first.
QString JournalHeader();
QString JournalLine(const CalibrationReport &report);
// Raises Exception when the file holds something other than this journal (another header, such
// as an older tool's comma-separated one): a line of this journal would not read in it.
void CheckJournal(const QString &path);
// Appends the report's line, writing the byte order mark and the header first into a new or
// empty file. Raises Exception when the file is not this journal or cannot be written.
void AppendToJournal(const CalibrationReport &report, const QString &path);
// The journal kept beside the reports: one file for every module saved into that folder.
QString JournalPathFor(const QString &reportPath);
