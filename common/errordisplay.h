// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/errortext.h"

#include <QString>

// The box for every error a handler leaves unhandled: error icon, the application title as
// caption.
void ShowTopLevelError(const QString &message);
