// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

// A module's configuration as a file keeps it: what the module lets us read of its operating
// parameters, HART modem parameters and service parameters, beside its identity.

enum class ConfigGroup { Identity, Operating, Hart, Service };

// The identity fields that can be written at all; each is copied only when chosen by itself.
enum class IdentityField { Number, ManufactureDate, CalibrationDate };

struct ModuleConfig
{
    // Written beside the data; a file of another schema is refused.
    static constexpr int Schema = 1;

    QString tool;
    QDateTime saved;

    quint16 typeCode = 0;
    quint8 numberLetter = 64;
    quint16 moduleNumber = 0;
    QString version;
    std::optional<QDate> manufactureDate;
    std::optional<QDate> calibrationDate;
    quint16 hartVersion = 0;

    quint16 integrationTime = 0;
    quint16 inputMode = 0;
    quint16 outputMode = 0;

    quint16 masterAddress = 0;
    quint16 pollingPeriod = 0;
    quint16 retryCount = 0;

    quint16 modbusAddress = 0;
    quint32 modbusBaud = 0;
    quint16 modbusParity = 0;
};

// One field as the comparison and the preview show it.
struct ConfigField
{
    QString key;
    QString label;
    ConfigGroup group = ConfigGroup::Identity;
    QString text;
};
std::vector<ConfigField> ConfigFields(const ModuleConfig &config);

// The group as the dialogs name it, and its name on the command line and in the file.
QString GroupLabel(ConfigGroup group);
QString GroupKey(ConfigGroup group);

// The JSON object of a file.
QJsonObject ConfigToJson(const ModuleConfig &config);
// Raises Exception naming the first field that is missing, of the wrong kind or out of the
// range the module accepts: a file edited by hand must not put nonsense into a module.
ModuleConfig ConfigFromJson(const QJsonObject &object);

// Reads the operating parameters, the HART modem parameters and the service parameters
// through ModuleImage, in this order. Raises ECommError.
ModuleConfig ReadModuleConfig();
