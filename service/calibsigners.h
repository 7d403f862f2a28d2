// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "service/calibreport.h"

// The engineer's name and reference instrument are kept in the tool's settings file (section
// "Calibration"), so the next calibration on this desk offers them again.
CalibrationSigners LoadCalibrationSigners();
// Raises platform::ProfileWriteError when the settings file cannot take them; a settings file
// that is a link is written through only as the tool writes its settings anywhere else.
void SaveCalibrationSigners(const CalibrationSigners &signers);
