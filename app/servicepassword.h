// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The service password for the engineer's windows that write protected data: true at once
// when the passport is unlocked in this run, else after the password dialog accepted a
// password. Leaves the run's passport state to the service parameters dialog.
bool AskServicePassword();
