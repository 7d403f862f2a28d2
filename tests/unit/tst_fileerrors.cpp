// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linefile.h"
#include "platform/oserror.h"
#include "platform/replacefile.h"

#include "filesizelimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <cerrno>
#include <cstring>

// The reasons a file write failed, as the tool words them, and the files that meet them.
class TestFileErrors : public QObject
{
    Q_OBJECT
private slots:
    void words_data();
    void words();
    void otherErrorsInTheSystemsText();
    void lineFileFaults_data();
    void lineFileFaults();
    void replaceFileFaults_data();
    void replaceFileFaults();
};

void TestFileErrors::words_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");

    QTest::newRow("no space") << ENOSPC << "на диске нет места";
    QTest::newRow("quota") << EDQUOT << "на диске нет места";
    QTest::newRow("no such file") << ENOENT << "нет такого файла или папки";
    QTest::newRow("not a folder") << ENOTDIR << "нет такой папки";
    QTest::newRow("no access") << EACCES << "нет доступа";
    QTest::newRow("not permitted") << EPERM << "нет доступа";
    QTest::newRow("read-only") << EROFS << "диск доступен только для чтения";
    QTest::newRow("busy") << EBUSY << "устройство или файл заняты";
    QTest::newRow("text busy") << ETXTBSY << "устройство или файл заняты";
    QTest::newRow("too large") << EFBIG << "файл слишком большой";
    QTest::newRow("a folder") << EISDIR << "это папка, а не файл";
    QTest::newRow("input/output") << EIO << "ошибка ввода-вывода";
    // An errno of 0 gets the unknown-error wording and not the system's text.
    QTest::newRow("no reason given") << 0 << "неизвестная ошибка";
}

void TestFileErrors::words()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(platform::OsErrorText(error), text);
}

void TestFileErrors::otherErrorsInTheSystemsText()
{
    // A code the tool has no wording of its own for, here ELOOP, falls back to strerror, decoded
    // from the local 8-bit encoding.
    QCOMPARE(platform::OsErrorText(ELOOP), QString::fromLocal8Bit(std::strerror(ELOOP)));
}

void TestFileErrors::lineFileFaults_data()
{
    QTest::addColumn<QString>("path");
    // Bytes the file may grow to; 0 for no limit.
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason");

    // A file inside a folder that does not exist fails at open, and errorString already holds the
    // reason.
    QTest::newRow("missing folder")
        << "missing/rec.csv" << 0 << false << "нет такого файла или папки";
    // "." names the temporary folder itself, so opening it as a file fails.
    QTest::newRow("a folder in place of the file") << "." << 0 << false << "это папка, а не файл";
    // /dev/full accepts the open, but a write to it fails with ENOSPC, so here the failure shows
    // at write time.
    QTest::newRow("full disk") << "/dev/full" << 0 << true << "на диске нет места";
    // The write of the second line passes the limit half-way.
    QTest::newRow("file size limit") << "rec.csv" << 15 << true << "файл слишком большой";
}

void TestFileErrors::lineFileFaults()
{
    QFETCH(QString, path);
    QFETCH(int, limit);
    QFETCH(bool, opens);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // Absolute paths such as /dev/full are used as they stand; the others go inside the temporary
    // folder.
    const QString file = path.startsWith(u'/') ? path : dir.filePath(path);
    platform::LineFile lines;
    QCOMPARE(lines.open(file, platform::LineFile::Mode::Truncate), opens);
    if (opens) {
        // The lambda bounds the guard's lifetime, so any size limit covers only the two writes; &&
        // skips the second write once the first fails.
        const bool first = [&] {
            std::optional<FileSizeLimit> guard;
            if (limit > 0)
                guard.emplace(rlim_t(limit));
            // "first line\n" is 11 bytes and fits the 15-byte limit; "second line\n" adds 12 more,
            // 23 in all, so only 4 of its bytes fit and that write fails.
            return lines.write("first line\n") && lines.write("second line\n");
        }();
        QVERIFY(!first);
    }
    QCOMPARE(lines.errorString(), reason);
    if (limit > 0) {
        // Cut back to the last whole line.
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("first line\n"));
    }
}

void TestFileErrors::replaceFileFaults_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing folder") << "missing/report.csv" << 0 << "нет такого файла или папки";
    // A short write the writer does not check still fails the replace, with its reason.
    QTest::newRow("file size limit") << "report.csv" << 100 << "файл слишком большой";
}

void TestFileErrors::replaceFileFaults()
{
    QFETCH(QString, path);
    QFETCH(int, limit);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString file = dir.filePath(path);
    QString failed;
    {
        // The block ends any size limit right after the replace, before the checks below run.
        std::optional<FileSizeLimit> guard;
        if (limit > 0)
            guard.emplace(rlim_t(limit));
        // The writer ignores the result of its 1000-byte write and returns true, so ReplaceFile
        // has to detect the short write under the 100-byte limit on its own.
        failed = platform::ReplaceFile(file, [](QIODevice &output) {
            output.write(QByteArray(1000, 'x'));
            return true;
        });
    }
    QCOMPARE(failed, reason);
    // In both rows the target does not exist afterwards, so a failed replace leaves nothing under
    // the final name.
    QVERIFY(!QFile::exists(file));
}

QTEST_GUILESS_MAIN(TestFileErrors)
#include "tst_fileerrors.moc"
