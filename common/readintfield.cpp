// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/readintfield.h"

#include "common/exception.h"
#include "common/intparse.h"

#include <QWidget>

qint32 ReadIntField(QWidget *edit, const QString &text, const QString &message, qint32 min,
                    qint32 max, qint32 step)
{
    const std::optional<qint32> value = IntParse(text);
    // The step test runs on the 64-bit value; with step 4, the value 10 fails even inside
    // min..max.
    const bool valid
        = value && (step == 0 || qint64(*value) % step == 0) && *value >= min && *value <= max;
    if (!valid) {
        if (edit)
            edit->setFocus();
        throw Exception(message);
    }
    return *value;
}
