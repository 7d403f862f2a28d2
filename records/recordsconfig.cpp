// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recordsconfig.h"

#include "common/intparse.h"
#include "platform/profile.h"
#include "platform/settingsfile.h"

#include <QDir>
#include <QStandardPaths>

namespace {
const QString Section = QStringLiteral("Records");
} // namespace

QString RecordsConfig::placeText() const
{
    if (!isServer())
        return QDir::toNativeSeparators(file);
    // With the defaults filled in, user "eng", no host, port 0 and database "vk280" show as
    // "eng@localhost:5432/vk280", 5432 being PostgreSQL's standard port.
    return QStringLiteral("%1@%2:%3/%4")
        .arg(user, host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port > 0 ? port : 5432)
        .arg(database);
}

namespace {
QList<platform::ProfileKey> recordsKeys()
{
    // The order of these keys matters: recordsConfigOf reads the values by position, v[0] to v[6].
    // The third field is the default used when the key is absent.
    return { { Section, QStringLiteral("Driver"), QStringLiteral("QSQLITE") },
             { Section, QStringLiteral("Host"), QString() },
             { Section, QStringLiteral("Port"), QString() },
             { Section, QStringLiteral("Database"), QStringLiteral("vk280") },
             { Section, QStringLiteral("User"), QString() },
             { Section, QStringLiteral("File"), QString() },
             { Section, QStringLiteral("IntervalMonths"), QString() } };
}

RecordsConfig recordsConfigOf(const QStringList &v)
{
    RecordsConfig config;
    // Trimmed and upper-cased, so that " qpsql" still selects the server in isServer().
    config.driver = v[0].trimmed().toUpper();
    config.host = v[1];
    // An unreadable port becomes 0, which placeText shows as 5432.
    config.port = IntParse(v[2]).value_or(0);
    config.database = v[3];
    config.user = v[4];
    config.file = v[5].isEmpty() ? DefaultRecordsFile() : v[5];
    const int months = IntParse(v[6]).value_or(12);
    // Missing, unreadable or out-of-range values fall back to 12: "24" gives 24, while "0" and
    // "200" both give 12.
    config.intervalMonths = months > 0 && months <= 120 ? months : 12;
    return config;
}
} // namespace

RecordsConfig ReadRecordsConfig(const QString &settingsFile)
{
    // Both readers share the keys and the parsing, and differ only in where the strings come from.
    return recordsConfigOf(platform::ReadProfileStrings(settingsFile, recordsKeys()));
}

RecordsConfig ReadToolRecordsConfig()
{
    return recordsConfigOf(platform::ReadToolSettings(recordsKeys()));
}

QString RecordsDataFolder()
{
    // The window's own data folder, named here so that vk280ctl finds the same one.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/VK280_View");
}

QString DefaultRecordsFile()
{
    return RecordsDataFolder() + QStringLiteral("/history.sqlite");
}

QString DefaultQueueFile()
{
    // Kept beside the default SQLite file in the same data folder.
    return RecordsDataFolder() + QStringLiteral("/history-queue.jsonl");
}
