// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Makes ShowMessageBox show real modal boxes. Works before the application object exists (the
// link library check runs first of all).
void InstallMessageBoxWindows();

} // namespace platform
