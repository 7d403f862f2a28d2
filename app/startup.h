// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The whole run of the tool: binds the link library first (exit code -1 when it cannot, before
// any window exists), then the main window until it is closed (exit code 0).
int RunVK280View(int &argc, char **argv);
