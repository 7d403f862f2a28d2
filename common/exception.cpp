// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/exception.h"

Exception::Exception(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{ }

void Exception::prependMessage(const QString &prefix)
{
    m_message.prepend(prefix);
    // what() points into m_utf8, so the UTF-8 copy must be rebuilt after every change of the
    // message.
    m_utf8 = m_message.toUtf8();
}
