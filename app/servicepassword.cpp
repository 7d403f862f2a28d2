// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/servicepassword.h"

#include "link/moduleimage.h"
#include "service/password.h"

bool AskServicePassword()
{
    if (ModuleImage.PassportUnlocked)
        return true;
    // Startup makes the dialog only after the main window. Until then no password can be given, so
    // access is refused.
    if (!Password)
        return false;
    Password->exec();
    return Password->Accepted;
}
