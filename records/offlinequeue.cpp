// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/offlinequeue.h"

#include "common/exception.h"
#include "platform/durablefile.h"
#include "platform/replacefile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {
class QueueLock
{
public:
    explicit QueueLock(const QString &file)
        : m_lock(file + QStringLiteral(".lock"))
    {
        // A lock left by a killed tool is taken over once its process is gone. One killed
        // between creating the lock and writing its process into it leaves an empty lock that
        // Qt would only call stale after half a minute; a living tool fills it at once, so a
        // lock still empty a second later is abandoned.
        const QDeadlineTimer deadline(10000);
        bool emptyBefore = false;
        while (!m_lock.tryLock(1000)) {
            const bool empty = m_lock.error() == QLockFile::LockFailedError && !ownerKnown();
            if (empty && emptyBefore) {
                m_lock.removeStaleLockFile();
                emptyBefore = false;
                continue;
            }
            emptyBefore = empty;
            if (deadline.hasExpired())
                throw Exception(
                    QStringLiteral("Очередь записей истории занята другой программой: %1")
                        .arg(QDir::toNativeSeparators(file)));
        }
    }

private:
    bool ownerKnown() const
    {
        qint64 pid = 0;
        QString host;
        QString application;
        return m_lock.getLockInfo(&pid, &host, &application);
    }

    QLockFile m_lock;
};

QByteArray readAll(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

// Whole lines only: bytes after the last line end are an append that never finished.
QList<QByteArray> lines(const QByteArray &content, QByteArray *tail)
{
    const qsizetype end = content.lastIndexOf('\n') + 1;
    if (tail)
        *tail = content.mid(end);
    QList<QByteArray> list;
    for (const QByteArray &line : content.left(end).split('\n'))
        if (!line.trimmed().isEmpty())
            list.append(line);
    return list;
}

void reject(const QString &file, const QByteArray &line)
{
    const QString rejected = file + QStringLiteral(".rejected");
    const QString error = platform::AppendDurably(rejected, line + '\n');
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Не удалось записать файл %1: %2")
                            .arg(QDir::toNativeSeparators(rejected), error));
}
} // namespace

OfflineQueue::OfflineQueue(QString file)
    : m_file(std::move(file))
{ }

void OfflineQueue::append(const RecordEvent &event)
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    const QueueLock lock(m_file);
    QByteArray line = EventToJson(event) + '\n';
    // A killed append may have left a line without its end: ours starts a line of its own.
    QFile existing(m_file);
    if (existing.open(QIODevice::ReadOnly) && existing.size() > 0
        && existing.seek(existing.size() - 1) && existing.peek(1) != "\n")
        line.prepend('\n');
    existing.close();
    const QString error = platform::AppendDurably(m_file, line);
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Не удалось записать очередь истории %1: %2")
                            .arg(QDir::toNativeSeparators(m_file), error));
}

QList<RecordEvent> OfflineQueue::pending() const
{
    QList<RecordEvent> list;
    for (const QByteArray &line : lines(readAll(m_file), nullptr))
        if (const std::optional<RecordEvent> event = EventFromJson(line))
            list.append(*event);
    return list;
}

int OfflineQueue::size() const
{
    if (!QFileInfo::exists(m_file))
        return 0;
    return int(pending().size());
}

int OfflineQueue::drain(const std::function<void(const RecordEvent &)> &store)
{
    if (!QFileInfo::exists(m_file))
        return 0;
    const QueueLock lock(m_file);
    QByteArray tail;
    const QList<QByteArray> all = lines(readAll(m_file), &tail);
    if (!tail.trimmed().isEmpty())
        reject(m_file, tail);
    QList<QByteArray> left;
    int stored = 0;
    std::exception_ptr failure;
    for (const QByteArray &line : all) {
        if (failure) {
            left.append(line);
            continue;
        }
        const std::optional<RecordEvent> event = EventFromJson(line);
        if (!event) {
            reject(m_file, line);
            continue;
        }
        try {
            store(*event);
            ++stored;
        } catch (...) {
            failure = std::current_exception();
            left.append(line);
        }
    }
    if (left.isEmpty()) {
        QFile::remove(m_file);
    } else {
        const QString error = platform::ReplaceFile(m_file, [&left](QIODevice &out) {
            for (const QByteArray &line : left)
                if (out.write(line + '\n') != line.size() + 1)
                    return false;
            return true;
        });
        if (!error.isEmpty())
            throw Exception(QStringLiteral("Не удалось записать очередь истории %1: %2")
                                .arg(QDir::toNativeSeparators(m_file), error));
    }
    if (failure)
        std::rethrow_exception(failure);
    return stored;
}
