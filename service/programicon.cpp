// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/programicon.h"

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/packaging/vk280_view.png"));
}
