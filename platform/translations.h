// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// Makes Qt's own texts Russian (the buttons of message boxes, the file dialog and its overwrite
// question) by loading qtbase_ru from `folder`, Qt's translations folder when empty. Call after
// the application object exists. False when the translation is not there: the tool still runs,
// with those texts in English.
bool InstallQtTranslations(const QString &folder = {});

} // namespace platform
