// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A file that a recorder writes piece by piece, each piece straight to the system in one go
// (no buffer), so that a crash loses at most the piece being written. A failed write cuts the
// file back to where that piece began, so it still ends with a whole line. Every failure keeps
// its reason in the tool's words (OsErrorText).
class LineFile
{
public:
    enum class Mode { Truncate, Append };

    LineFile() = default;
    ~LineFile();
    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;

    // Creates the file when missing; Truncate empties it, Append writes after its end.
    bool open(const QString &path, Mode mode);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    qint64 size() const;

    // Writes all of `bytes` or, on failure, nothing.
    bool write(const QByteArray &bytes);

    // False when the open file is no longer the one its name leads to: it was deleted, or
    // moved or replaced under that name. Writing on would fill a file nobody can find.
    bool stillInPlace();

    QString errorString() const { return m_error; }

private:
    bool fail(int error);

    QString m_path;
    QString m_error;
    int m_fd = -1;
};

} // namespace platform
