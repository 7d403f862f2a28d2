// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linefile.h"

#include "platform/oserror.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace platform {
namespace {
#ifdef _WIN32
int openFile(const QByteArray &name, int flags)
{
    return ::_open(name.constData(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int writeSome(int fd, const char *data, qint64 size)
{
    // Caps each call at 1 GiB (1 << 30 bytes) because _write takes an unsigned count and returns
    // an int; the loop in write() sends the rest. A 3 GiB piece written in full each time takes
    // three calls.
    return ::_write(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
}
int truncateTo(int fd, qint64 size)
{
    // _chsize_s returns 0 or an error code, so this turns it into the 0 or -1 that ftruncate
    // gives.
    return ::_chsize_s(fd, size) == 0 ? 0 : -1;
}
qint64 seekEnd(int fd)
{
    return ::_lseeki64(fd, 0, SEEK_END);
}
#else
int openFile(const QByteArray &name, int flags)
{
    // O_CLOEXEC keeps the descriptor from passing to programs the tool starts; the umask still
    // narrows 0666 when the file is created.
    return ::open(name.constData(), flags | O_CLOEXEC, 0666);
}
ssize_t writeSome(int fd, const char *data, qint64 size)
{
    return ::write(fd, data, size_t(size));
}
int truncateTo(int fd, qint64 size)
{
    return ::ftruncate(fd, off_t(size));
}
qint64 seekEnd(int fd)
{
    return ::lseek(fd, 0, SEEK_END);
}
#endif
} // namespace

LineFile::~LineFile()
{
    close();
}

bool LineFile::open(const QString &path, Mode mode)
{
    // Closing first lets an open LineFile be reopened on another path without leaking the old
    // descriptor.
    close();
    m_path = path;
    m_error.clear();
    // O_APPEND makes the system put every write at the current end, so the seek in write() only
    // records where the piece begins. Only Truncate adds O_TRUNC.
    const int flags = O_WRONLY | O_CREAT | (mode == Mode::Truncate ? O_TRUNC : 0) | O_APPEND;
    m_fd = openFile(QFile::encodeName(path), flags);
    if (m_fd < 0)
        return fail(errno);
    return true;
}

void LineFile::close()
{
    if (m_fd < 0)
        return;
#ifdef _WIN32
    ::_close(m_fd);
#else
    ::close(m_fd);
#endif
    m_fd = -1;
}

bool LineFile::isOpen() const
{
    return m_fd >= 0;
}

qint64 LineFile::size() const
{
    // A closed file reads as 0 bytes. A failed seek returns -1. With O_APPEND, moving the position
    // never changes where writes land.
    if (m_fd < 0)
        return 0;
    return seekEnd(m_fd);
}

bool LineFile::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return fail(EBADF);
    // A start of -1 (the seek failed) means nothing is cut back below, because there is no known
    // place to cut to.
    const qint64 start = seekEnd(m_fd);
    qint64 written = 0;
    while (written < bytes.size()) {
        const auto count = writeSome(m_fd, bytes.constData() + written, bytes.size() - written);
        // A write interrupted by a signal before it moved any bytes is simply tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A short write that the system gave no reason for is a full disk in effect.
            const int error = count < 0 ? errno : ENOSPC;
            // A full disk may have taken part of the piece; the file ends where it began.
            if (start >= 0)
                truncateTo(m_fd, start);
            return fail(error);
        }
        // A partial write continues from where it stopped. With 10 bytes and 4 taken, the next
        // call starts at offset 4 with 6 left.
        written += count;
    }
    return true;
}

bool LineFile::stillInPlace()
{
#ifdef _WIN32
    // An open file cannot be deleted or moved on Windows unless it was opened to allow it.
    return m_fd >= 0;
#else
    struct stat open = {};
    struct stat named = {};
    if (m_fd < 0 || ::fstat(m_fd, &open) != 0)
        return false;
    // A link count of 0 means every name of the open file has been deleted.
    if (open.st_nlink == 0)
        return false;
    // Matches only when the name still leads to the same device and inode. A missing name, or a
    // new file moved or created under it, gives false.
    return ::stat(QFile::encodeName(m_path).constData(), &named) == 0 && named.st_dev == open.st_dev
        && named.st_ino == open.st_ino;
#endif
}

bool LineFile::fail(int error)
{
    // Always returns false, so callers can write `return fail(...)`.
    m_error = OsErrorText(error);
    return false;
}

} // namespace platform
