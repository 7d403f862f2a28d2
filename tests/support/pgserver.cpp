// SPDX-License-Identifier: GPL-3.0-or-later
#include "pgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The newest server of the Debian package.
QString serverBinaries()
{
    // Each folder name under this root is taken as a server major version.
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorting by toInt puts "10" after "9", which a text sort would not; a name that is no number
    // counts as 0.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    // From the highest version down, the first with an initdb wins; empty when none has one.
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

bool asRoot()
{
    return geteuid() == 0;
}

// The folders of the server belong to the user it runs as.
bool handOver(const QString &path)
{
    // Without root the server runs as the current user, who already owns the folders.
    if (!asRoot())
        return true;
    // Fails when the system has no user nobody or chown refuses.
    const passwd *nobody = getpwnam("nobody");
    return nobody
        && chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
}
} // namespace

PgServer::PgServer()
    : m_bin(serverBinaries())
{
    // Every step stops at its first failure with m_started still false, so the destructor sends no
    // stop.
    if (m_bin.isEmpty()) {
        m_failure = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql "
                                   "(scripts/bootstrap installs the postgresql package)");
        return;
    }
    if (!m_folder.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    const QString root = m_folder.path();
    // Other users pass through to the socket and the data; the data folder itself stays 0700.
    chmod(QFile::encodeName(root).constData(), 0755);
    QDir(root).mkpath(QStringLiteral("socket"));
    const QString pwfile = root + QStringLiteral("/pwfile");
    QFile pw(pwfile);
    // A failed open and a write of no bytes both count as failure.
    if (!pw.open(QIODevice::WriteOnly) || pw.write(password().toUtf8() + '\n') <= 0) {
        m_failure = QStringLiteral("cannot write the password file");
        return;
    }
    pw.close();
    // initdb and the server run as nobody and must read the password file and write under the
    // root, so these go over before initdb.
    if (!handOver(root + QStringLiteral("/socket")) || !handOver(root) || !handOver(pwfile)) {
        m_failure = QStringLiteral("cannot hand the folder to the user nobody");
        return;
    }
    // The superuser is user(), logins need its password through scram-sha-256, and --no-sync skips
    // waiting for the disk.
    m_failure = run(m_bin + QStringLiteral("/initdb"),
                    { QStringLiteral("-D"), root + QStringLiteral("/data"), QStringLiteral("-U"),
                      user(), QStringLiteral("--auth=scram-sha-256"),
                      QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--no-sync"),
                      QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C") });
    if (!m_failure.isEmpty())
        return;
    // -w waits until the server is up; the -o options put its socket in the socket folder, turn
    // off TCP with an empty listen_addresses and turn off fsync with -F.
    m_failure
        = run(m_bin + QStringLiteral("/pg_ctl"),
              { QStringLiteral("-D"), root + QStringLiteral("/data"), QStringLiteral("-l"),
                root + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-o"),
                QStringLiteral("-k %1/socket -c listen_addresses= -p %2 -F").arg(root).arg(port()),
                QStringLiteral("start") });
    m_started = m_failure.isEmpty();
    if (!m_started) {
        // The server's own log is appended, so the failure holds the reason the server gave for
        // not starting.
        QFile log(root + QStringLiteral("/server.log"));
        if (log.open(QIODevice::ReadOnly))
            m_failure += QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll());
    }
}

PgServer::~PgServer()
{
    // Immediate mode stops the server at once, without a clean shutdown.
    if (m_started)
        run(m_bin + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), m_folder.path() + QStringLiteral("/data"), QStringLiteral("-m"),
              QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop") });
}

QString PgServer::socketFolder() const
{
    return m_folder.path() + QStringLiteral("/socket");
}

QString PgServer::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Merged channels put error output into the same readAll that goes into the failure text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_folder.path());
    // As root, runuser starts the program as nobody, with the arguments following "--".
    if (asRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList { QStringLiteral("-u"), QStringLiteral("nobody"),
                                    QStringLiteral("--"), program }
                          + arguments);
    else
        process.start(program, arguments);
    // A two-minute time-out, a crash or a non-zero exit all yield "program failed: output";
    // success yields empty text.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2")
            .arg(program, QString::fromLocal8Bit(process.readAll()));
    return {};
}

QString PgServer::createDatabase(const QString &name)
{
    // A fresh UUID as the connection name cannot clash with another named connection.
    const QString connection = QUuid::createUuid().toString();
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(socketFolder());
        db.setPort(port());
        db.setUserName(user());
        db.setPassword(password());
        // The new database is made from a connection to the postgres database that initdb creates.
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open())
            failure = db.lastError().text();
        else if (QSqlQuery query(db);
                 !query.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name)))
            failure = query.lastError().text();
    }
    // db and query have gone out of scope above, so no handle to the connection is still in use
    // when it is removed.
    QSqlDatabase::removeDatabase(connection);
    return failure;
}
