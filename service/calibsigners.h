// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "service/calibreport.h"

#include <QString>

// The engineer's name and reference instrument are kept in the settings file (section
// "Calibration"), so the next calibration on this desk offers them again. An empty file name
// (a wizard opened without one) keeps nothing.
CalibrationSigners LoadCalibrationSigners(const QString &settingsFile);
// Raises platform::ProfileWriteError when the file cannot be written.
void SaveCalibrationSigners(const QString &settingsFile, const CalibrationSigners &signers);
