#include "common/keyfilter.h"

#include <QKeyEvent>

bool IsDigitOrControlKey(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return true;
    const char16_t c = text.front().unicode();
    return (c >= u'0' && c <= u'9') || c < 32 || c == 127;
}

bool DigitsOnlyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return !IsDigitOrControlKey(static_cast<const QKeyEvent &>(*event));
    return QObject::eventFilter(watched, event);
}
