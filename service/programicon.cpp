#include "service/programicon.h"

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/packaging/vk280_view.png"));
}
