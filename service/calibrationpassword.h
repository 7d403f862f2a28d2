// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Asks for the calibration password in a text-input box owned by `mainWindow`, every time the
// calibration is started. A wrong answer, an empty one and Cancel are told in a box and give
// false. Characters after the fifth are not looked at.
bool CheckCalibrationPassword(QWidget *mainWindow);
