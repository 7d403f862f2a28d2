#pragma once

#include <QIcon>

// The tool's picture: the windows' icon and the About box's picture.
QIcon ProgramIcon();
