// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibrationpassword.h"

#include "platform/inputbox.h"
#include "platform/messagebox.h"
#include "service/passwordtables.h"

bool CheckCalibrationPassword(QWidget *mainWindow)
{
    platform::InputBoxRequest question;
    question.owner = mainWindow;
    question.caption = QStringLiteral("Внимание!");
    question.prompt = QStringLiteral("Параметры работы модуля будут изменены!\nТребуется пароль!");
    const QString typed = platform::InputBox(question);
    // The typed text is checked against the calibration table of the installed password tables.
    // Only a match skips the refusal box.
    if (MatchesPasswordTable(typed, InstalledPasswordTables().calibration))
        return true;

    platform::MessageBoxRequest refusal;
    refusal.owner = mainWindow;
    refusal.text = QStringLiteral("Неправильный пароль!");
    refusal.icon = platform::MsgIcon::Error;
    // The refusal is shown here before returning, so a caller that gets false has nothing more to
    // tell the user.
    platform::ShowMessageBox(refusal);
    return false;
}
