// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/replacefile.h"

#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <QSaveFile>
#else
#include "platform/oserror.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
QString ReplaceFile(const QString &file, const std::function<bool(QIODevice &)> &write)
{
    // Unbuffered, so that a short write (a full disk) shows at once instead of in a later flush.
    QSaveFile output(file);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return output.errorString();
    if (!write(output))
        return output.errorString();
    if (!output.commit())
        return output.errorString();
    return {};
}
#else
namespace {
QString lastError()
{
    return OsErrorText(errno);
}

// Writes straight to the temporary file's descriptor and keeps the system's reason when a
// write fails; a short write (a full disk) is followed up, so its reason is never lost.
class Output : public QIODevice
{
public:
    explicit Output(int fd)
        : fd(fd)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 written = 0;
        while (written < size) {
            const ssize_t count = ::write(fd, data + written, size_t(size - written));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                failure = count < 0 ? errno : ENOSPC;
                setErrorString(OsErrorText(failure));
                return -1;
            }
            written += count;
        }
        return written;
    }

public:
    // The system's error of the first write that failed, 0 while none did.
    int error() const { return failure; }

private:
    int fd;
    int failure = 0;
};

// The temporary file has one fixed name, unlike QSaveFile's random ones, so that what a
// killed write left behind is known and removed by the next one instead of piling up.
class Temporary
{
public:
    explicit Temporary(const QString &file)
        : path(QFile::encodeName(file + QStringLiteral(".saving")))
        , folder(QFile::encodeName(QFileInfo(file).absolutePath()))
    {
        ::unlink(path.constData());
#ifdef O_TMPFILE
        // Nameless until it is complete: a write killed before that leaves nothing.
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
        if (fd < 0) {
            fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            named = fd >= 0;
        }
    }

    ~Temporary()
    {
        if (fd >= 0)
            ::close(fd);
        if (named)
            ::unlink(path.constData());
    }

    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    int handle() const
    {
        return fd;
    }

    // Gives the complete file its temporary name and closes it.
    bool name()
    {
        if (!named) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW)
                != 0)
                return false;
            named = true;
        }
        const int closed = ::close(fd);
        fd = -1;
        return closed == 0;
    }

    bool moveTo(const QByteArray &target)
    {
        if (::rename(path.constData(), target.constData()) != 0)
            return false;
        named = false;
        return true;
    }

    bool syncFolder() const
    {
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return false;
        // Some file systems cannot sync a folder; the rename is as safe as they make it.
        const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
        ::close(dir);
        return synced;
    }

private:
    QByteArray path;
    QByteArray folder;
    int fd = -1;
    bool named = false;
};
} // namespace

QString ReplaceFile(const QString &file, const std::function<bool(QIODevice &)> &write)
{
    // A settings file that links to another one stays a link: the file it links to is replaced.
    const QFileInfo info(file);
    const QString path = info.isSymLink() && info.exists() ? info.canonicalFilePath() : file;
    const QByteArray target = QFile::encodeName(path);
    // A file the user made read-only stays as it is, as it would under a write in place.
    if (::access(target.constData(), F_OK) == 0 && ::access(target.constData(), W_OK) != 0)
        return lastError();
    Temporary temporary(path);
    if (temporary.handle() < 0)
        return lastError();
    struct stat old = {};
    if (::stat(target.constData(), &old) == 0
        && ::fchmod(temporary.handle(), old.st_mode & 07777) != 0)
        return lastError();
    {
        // A writer that does not check every write (an image or PDF encoder) still fails here.
        Output output(temporary.handle());
        const bool written = write(output);
        if (output.error() != 0)
            return OsErrorText(output.error());
        if (!written)
            return OsErrorText(EIO);
    }
    if (::fsync(temporary.handle()) != 0 || !temporary.name() || !temporary.moveTo(target)
        || !temporary.syncFolder())
        return lastError();
    return {};
}
#endif

} // namespace platform
