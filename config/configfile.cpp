// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configfile.h"

#include "common/exception.h"
#include "platform/oserror.h"
#include "platform/replacefile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

void SaveConfigFile(const QString &path, const ModuleConfig &config)
{
    // The whole configuration is serialised before the file is touched, so a failure to build it
    // leaves the old file alone.
    const QByteArray bytes = QJsonDocument(ConfigToJson(config)).toJson();
    const QString failure = platform::ReplaceFile(
        path, [&bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); });
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("Записать файл «%1» не удалось: %2").arg(path, failure));
}

ModuleConfig LoadConfigFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Открыть файл «%1» не удалось.").arg(path));
    // A configuration is a few hundred bytes; anything far larger is not one.
    constexpr qint64 Largest = 1 << 20;
    // Reading one byte past the limit tells a file that is too large from one of exactly 1 MiB:
    // getting 1048577 bytes means too large.
    const QByteArray bytes = file.read(Largest + 1);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // The size, the parse result and an object root are checked together, so every one of these
    // cases gets the same refusal.
    if (bytes.size() > Largest || error.error != QJsonParseError::NoError || !document.isObject())
        throw Exception(QStringLiteral("Файл «%1» не является конфигурацией модуля.").arg(path));
    try {
        return ConfigFromJson(document.object());
    } catch (Exception &refused) {
        refused.prependMessage(QStringLiteral("Файл «%1»: ").arg(path));
        throw;
    }
}
