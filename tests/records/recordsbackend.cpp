// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordsbackend.h"

#include <QFile>

// Postgres is used only when VK_RECORDS_BACKEND is exactly "postgres"; any other value, or none,
// gives SQLite files.
RecordsBackend::RecordsBackend()
    : RecordsBackend(qEnvironmentVariable("VK_RECORDS_BACKEND") == QLatin1String("postgres"))
{ }

RecordsBackend::RecordsBackend(bool postgres)
{
    // Whether m_server exists decides the backend for every other method.
    if (postgres)
        m_server = std::make_unique<PgServer>();
}

QString RecordsBackend::failure() const
{
    if (!m_folder.isValid())
        return QStringLiteral("no temporary folder");
    return m_server ? m_server->failure() : QString();
}

RecordsConfig RecordsBackend::freshConfig()
{
    // m_made is shared with settingsFileFor, so numbers never repeat: freshConfig then
    // settingsFileFor give history-1.sqlite and then settings-2.ini.
    ++m_made;
    RecordsConfig config;
    if (!m_server) {
        config.file = m_folder.filePath(QStringLiteral("history-%1.sqlite").arg(m_made));
        return config;
    }
    config.driver = QStringLiteral("QPSQL");
    config.host = m_server->socketFolder();
    config.port = m_server->port();
    config.user = PgServer::user();
    config.database = QStringLiteral("history_%1").arg(m_made);
    // The result of createDatabase is kept in m_failure.
    m_failure = m_server->createDatabase(config.database);
    return config;
}

QString RecordsBackend::password() const
{
    // The SQLite backend has no password.
    return m_server ? PgServer::password() : QString();
}

QString RecordsBackend::settingsFileFor(const RecordsConfig &config)
{
    const QString path = m_folder.filePath(QStringLiteral("settings-%1.ini").arg(++m_made));
    QFile file(path);
    // An empty path means the settings file could not be created.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(RecordsSection(config));
    return path;
}

// Builds a [Records] INI section: Host, Port, Database and User for a server, or File for SQLite.
QByteArray RecordsBackend::RecordsSection(const RecordsConfig &config)
{
    QString text = QStringLiteral("[Records]\nDriver=%1\n").arg(config.driver);
    if (config.isServer())
        text += QStringLiteral("Host=%1\nPort=%2\nDatabase=%3\nUser=%4\n")
                    .arg(config.host)
                    .arg(config.port)
                    .arg(config.database, config.user);
    else
        text += QStringLiteral("File=%1\n").arg(config.file);
    return text.toUtf8();
}
