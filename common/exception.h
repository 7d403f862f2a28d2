// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The base of every error the tool raises itself: a message shown to the engineer as it
// stands. Callers that report the failure of a larger step put their own text in front and
// rethrow the same object.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString &message() const noexcept { return m_message; }
    void prependMessage(const QString &prefix);
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that should have held an integer.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
