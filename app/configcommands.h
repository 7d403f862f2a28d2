// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TfrmMain;

// The module configuration commands of the main menu. Each holds the timers while it asks for
// a file and talks to the module.
void SaveModuleConfigCommand(TfrmMain &frame);
void CompareModuleConfigCommand(TfrmMain &frame);
void ApplyModuleConfigCommand(TfrmMain &frame);
