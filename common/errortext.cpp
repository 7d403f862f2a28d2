// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/errortext.h"

QString TopLevelErrorText(const QString &message)
{
    // Compared by code unit: "Port busy" gains a stop, "Done!" does not.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}
