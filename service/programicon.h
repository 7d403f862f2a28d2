// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The tool's picture: the windows' icon and the About box's picture.
QIcon ProgramIcon();
