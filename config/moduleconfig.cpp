// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/moduleconfig.h"

#include "common/exception.h"
#include "link/hartio.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/servicecodes.h"
#include "link/serviceparams.h"

#include <QJsonValue>

#include <algorithm>
#include <array>

namespace {

// Rates the module accepts. A range check alone would pass a value such as 3000, so the file's
// baud must also be one of these.
constexpr std::array<quint32, 8> Bauds { 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200 };

// Letters are kept as character codes. 65..90 shows as A..Z; anything else, including the 64
// stored for no letter, shows as empty.
QString LetterText(quint8 letter)
{
    return letter > 64 && letter <= 90 ? QString(QChar(letter)) : QString();
}

// ISO text for the file, such as 2021-03-15; empty when there is no date.
QString DateIso(const std::optional<QDate> &date)
{
    return date ? date->toString(Qt::ISODate) : QString();
}

// Text for the table. A missing date shows as its own phrase, so it differs from any real date.
QString DateShown(const std::optional<QDate> &date)
{
    return date ? ModuleDateText(*date) : QStringLiteral("нет даты");
}

// A missing date is stored as JSON null, which Reader::date reads back as no date, so it
// round-trips.
QJsonValue DateJson(const std::optional<QDate> &date)
{
    return date ? QJsonValue(DateIso(date)) : QJsonValue(QJsonValue::Null);
}

// Reads the sections of a parsed file and checks each value. Every refusal raises Exception naming
// the section and key, so nothing partial reaches the caller.
class Reader
{
public:
    explicit Reader(const QJsonObject &root)
        : root(root)
    { }

    // A missing section, or one that is not an object, is refused.
    QJsonObject group(const QString &name) const
    {
        const QJsonValue value = root.value(name);
        if (!value.isObject())
            throw Exception(QStringLiteral("В файле нет раздела «%1».").arg(name));
        return value.toObject();
    }

    // Accepts only a JSON number that is whole and within min..max. For example, 12.5 fails the
    // qint64 round trip, and "12" as a string or a missing key fails isDouble.
    static qint64 number(const QJsonObject &group, const QString &groupName, const QString &key,
                         qint64 min, qint64 max)
    {
        const QJsonValue value = group.value(key);
        const double d = value.toDouble(-1);
        if (!value.isDouble() || d != double(qint64(d)) || d < double(min) || d > double(max))
            throw Exception(QStringLiteral("Поле «%1.%2» в файле: нужно целое число %3..%4.")
                                .arg(groupName, key)
                                .arg(min)
                                .arg(max));
        return qint64(d);
    }

    // JSON null means no date. A missing key is undefined, not null; its empty text does not
    // parse, so it is refused like a malformed date.
    static std::optional<QDate> date(const QJsonObject &group, const QString &groupName,
                                     const QString &key)
    {
        const QJsonValue value = group.value(key);
        if (value.isNull())
            return std::nullopt;
        const QDate parsed = QDate::fromString(value.toString(), Qt::ISODate);
        // The date word holds two-digit years 01..63 only.
        if (!value.isString() || !parsed.isValid() || parsed.year() < 2001 || parsed.year() > 2063)
            throw Exception(
                QStringLiteral("Поле «%1.%2» в файле: нужна дата ГГГГ-ММ-ДД (2001..2063) или null.")
                    .arg(groupName, key));
        return parsed;
    }

private:
    QJsonObject root;
};

} // namespace

// Heading text for each group; the last case breaks out to the return so every value gets a label.
QString GroupLabel(ConfigGroup group)
{
    switch (group) {
    case ConfigGroup::Identity:
        return QStringLiteral("Паспорт модуля");
    case ConfigGroup::Operating:
        return QStringLiteral("Параметры работы");
    case ConfigGroup::Hart:
        return QStringLiteral("Параметры HART-модема");
    case ConfigGroup::Service:
        break;
    }
    return QStringLiteral("Служебные параметры");
}

// Section names match those ConfigToJson writes and ConfigFromJson reads.
QString GroupKey(ConfigGroup group)
{
    switch (group) {
    case ConfigGroup::Identity:
        return QStringLiteral("identity");
    case ConfigGroup::Operating:
        return QStringLiteral("operating");
    case ConfigGroup::Hart:
        return QStringLiteral("hart");
    case ConfigGroup::Service:
        break;
    }
    return QStringLiteral("service");
}

// A fixed list of 15 fields in a fixed order. CompareConfigs and ApplyConfig pair entries by
// index, and ApplyConfig selects groups by key prefix, so keys and order matter beyond display.
std::vector<ConfigField> ConfigFields(const ModuleConfig &c)
{
    using G = ConfigGroup;
    const QString letter = LetterText(c.numberLetter);
    const std::array<QString, 3> modes { QStringLiteral("0..20 мА"), QStringLiteral("4..20 мА"),
                                         QStringLiteral("выключен") };
    const std::array<QString, 3> parities { QStringLiteral("нет"), QStringLiteral("нечётный"),
                                            QStringLiteral("чётный") };
    // A value past the end of a text table shows as its number; for example, input mode 5 shows
    // "5".
    const auto pick = [](const auto &texts, quint16 value) {
        return value < texts.size() ? texts[value] : QString::number(value);
    };
    // The number text joins letter and digits: letter 65 with number 123 gives "A123", and no
    // letter gives just "123".
    return {
        { QStringLiteral("identity.type"), QStringLiteral("Тип модуля"), G::Identity,
          TypeText(c.typeCode) },
        { QStringLiteral("identity.number"), QStringLiteral("Регистрационный номер"), G::Identity,
          letter + QString::number(c.moduleNumber) },
        { QStringLiteral("identity.version"), QStringLiteral("Версия программы"), G::Identity,
          c.version },
        { QStringLiteral("identity.manufactureDate"), QStringLiteral("Дата изготовления"),
          G::Identity, DateShown(c.manufactureDate) },
        { QStringLiteral("identity.calibrationDate"), QStringLiteral("Дата калибровки"),
          G::Identity, DateShown(c.calibrationDate) },
        { QStringLiteral("identity.hartVersion"), QStringLiteral("Версия протокола HART"),
          G::Identity, QString::number(c.hartVersion) },
        { QStringLiteral("operating.integrationTime"), QStringLiteral("Время интегрирования, мс"),
          G::Operating, QString::number(c.integrationTime) },
        { QStringLiteral("operating.inputMode"), QStringLiteral("Режим входа"), G::Operating,
          pick(modes, c.inputMode) },
        { QStringLiteral("operating.outputMode"), QStringLiteral("Режим выхода"), G::Operating,
          pick(modes, c.outputMode) },
        { QStringLiteral("hart.masterAddress"), QStringLiteral("Адрес мастера HART"), G::Hart,
          c.masterAddress == 0 ? QStringLiteral("первичный") : QStringLiteral("вторичный") },
        { QStringLiteral("hart.pollingPeriod"), QStringLiteral("Период поллинга, мин"), G::Hart,
          QString::number(c.pollingPeriod) },
        { QStringLiteral("hart.retryCount"), QStringLiteral("Число повторов"), G::Hart,
          QString::number(c.retryCount) },
        { QStringLiteral("service.address"), QStringLiteral("Адрес модуля Modbus"), G::Service,
          QString::number(c.modbusAddress) },
        { QStringLiteral("service.baud"), QStringLiteral("Скорость Modbus"), G::Service,
          QString::number(c.modbusBaud) },
        { QStringLiteral("service.parity"), QStringLiteral("Паритет Modbus"), G::Service,
          pick(parities, c.modbusParity) },
    };
}

// Writes schema, tool, save time and the four sections. typeText is extra: ConfigFromJson never
// reads it.
QJsonObject ConfigToJson(const ModuleConfig &c)
{
    return {
        { QStringLiteral("schema"), ModuleConfig::Schema },
        { QStringLiteral("tool"), c.tool },
        { QStringLiteral("saved"), c.saved.toString(Qt::ISODateWithMs) },
        { QStringLiteral("identity"),
          QJsonObject {
              { QStringLiteral("type"), c.typeCode },
              { QStringLiteral("typeText"), TypeText(c.typeCode) },
              { QStringLiteral("letter"), LetterText(c.numberLetter) },
              { QStringLiteral("number"), c.moduleNumber },
              { QStringLiteral("version"), c.version },
              { QStringLiteral("manufactureDate"), DateJson(c.manufactureDate) },
              { QStringLiteral("calibrationDate"), DateJson(c.calibrationDate) },
              { QStringLiteral("hartVersion"), c.hartVersion },
          } },
        { QStringLiteral("operating"),
          QJsonObject {
              { QStringLiteral("integrationTime"), c.integrationTime },
              { QStringLiteral("inputMode"), c.inputMode },
              { QStringLiteral("outputMode"), c.outputMode },
          } },
        { QStringLiteral("hart"),
          QJsonObject {
              { QStringLiteral("masterAddress"), c.masterAddress },
              { QStringLiteral("pollingPeriod"), c.pollingPeriod },
              { QStringLiteral("retryCount"), c.retryCount },
          } },
        { QStringLiteral("service"),
          QJsonObject {
              { QStringLiteral("address"), c.modbusAddress },
              { QStringLiteral("baud"), qint64(c.modbusBaud) },
              { QStringLiteral("parity"), c.modbusParity },
          } },
    };
}

// The schema is checked first. After that, each section is required and checked field by field;
// the first failure throws, so no partly filled config is returned.
ModuleConfig ConfigFromJson(const QJsonObject &object)
{
    // A missing or non-numeric schema reads as -1 and is refused.
    if (object.value(QStringLiteral("schema")).toInt(-1) != ModuleConfig::Schema)
        throw Exception(QStringLiteral("Файл не является конфигурацией модуля версии %1.")
                            .arg(ModuleConfig::Schema));
    const Reader reader(object);
    ModuleConfig c;
    // tool and saved are not checked. A missing or bad value gives empty text or an invalid time,
    // which the dialog simply leaves out.
    c.tool = object.value(QStringLiteral("tool")).toString();
    c.saved = QDateTime::fromString(object.value(QStringLiteral("saved")).toString(),
                                    Qt::ISODateWithMs);

    const QString identityName = QStringLiteral("identity");
    const QJsonObject identity = reader.group(identityName);
    // Each range fits the target type, so the narrowing cast keeps the value exactly.
    c.typeCode = quint16(Reader::number(identity, identityName, QStringLiteral("type"), 0, 65535));
    const QString letter = identity.value(QStringLiteral("letter")).toString();
    // Empty, or exactly one letter A..Z. Empty is stored as 64, which LetterText turns back into
    // empty, so a file without a letter round-trips.
    if (letter.size() > 1 || (letter.size() == 1 && (letter[0] < u'A' || letter[0] > u'Z')))
        throw Exception(
            QStringLiteral("Поле «identity.letter» в файле: нужна одна буква A..Z или пусто."));
    c.numberLetter = letter.isEmpty() ? 64 : quint8(letter[0].unicode());
    c.moduleNumber
        = quint16(Reader::number(identity, identityName, QStringLiteral("number"), 0, 2047));
    // The version is not checked; a missing one becomes empty text.
    c.version = identity.value(QStringLiteral("version")).toString();
    c.manufactureDate = Reader::date(identity, identityName, QStringLiteral("manufactureDate"));
    c.calibrationDate = Reader::date(identity, identityName, QStringLiteral("calibrationDate"));
    c.hartVersion
        = quint16(Reader::number(identity, identityName, QStringLiteral("hartVersion"), 0, 65535));

    const QString operatingName = QStringLiteral("operating");
    const QJsonObject operating = reader.group(operatingName);
    c.integrationTime = quint16(
        Reader::number(operating, operatingName, QStringLiteral("integrationTime"), 10, 2000));
    // The operating parameters window checks the time the same way before it writes.
    try {
        // The time goes through the same check the window uses, as text. A refusal keeps the
        // checker's reason with the field name in front.
        CheckOperatingParams(0, 0, QString::number(c.integrationTime));
    } catch (Exception &error) {
        error.prependMessage(QStringLiteral("Поле «operating.integrationTime» в файле: "));
        throw;
    }
    // Input accepts modes 0..1 only, while output also accepts 2, the third text of the mode
    // table.
    c.inputMode
        = quint16(Reader::number(operating, operatingName, QStringLiteral("inputMode"), 0, 1));
    c.outputMode
        = quint16(Reader::number(operating, operatingName, QStringLiteral("outputMode"), 0, 2));

    const QString hartName = QStringLiteral("hart");
    const QJsonObject hart = reader.group(hartName);
    c.masterAddress
        = quint16(Reader::number(hart, hartName, QStringLiteral("masterAddress"), 0, 1));
    c.pollingPeriod
        = quint16(Reader::number(hart, hartName, QStringLiteral("pollingPeriod"), 1, 255));
    c.retryCount = quint16(Reader::number(hart, hartName, QStringLiteral("retryCount"), 3, 20));

    const QString serviceName = QStringLiteral("service");
    const QJsonObject service = reader.group(serviceName);
    c.modbusAddress
        = quint16(Reader::number(service, serviceName, QStringLiteral("address"), 1, 247));
    c.modbusBaud
        = quint32(Reader::number(service, serviceName, QStringLiteral("baud"), 2400, 115200));
    // The value must be one of the listed rates; for example, 3000 passes the range but not this
    // check.
    if (std::ranges::find(Bauds, c.modbusBaud) == Bauds.end())
        throw Exception(
            QStringLiteral("Поле «service.baud» в файле: скорость %1 модулю неизвестна.")
                .arg(c.modbusBaud));
    c.modbusParity = quint16(Reader::number(service, serviceName, QStringLiteral("parity"), 0, 2));
    return c;
}

// Reads the operating, HART and service groups into the shared image, then copies the image.
// Identity fields are taken as the image already holds them, and tool and saved stay empty.
ModuleConfig ReadModuleConfig()
{
    ReadOperatingParams();
    ReadHartParams();
    ReadServiceParams();
    const TModuleImage &m = ModuleImage;
    ModuleConfig c;
    c.typeCode = m.typeCode;
    c.numberLetter = m.numberLetter;
    c.moduleNumber = m.moduleNumber;
    c.version = m.versionText;
    c.manufactureDate = m.manufactureDate;
    c.calibrationDate = m.calibrationDate;
    c.hartVersion = m.hartVersion;
    c.integrationTime = m.integrationTime;
    c.inputMode = m.inputMode;
    c.outputMode = m.outputMode;
    c.masterAddress = m.masterAddress;
    c.pollingPeriod = m.pollingPeriod;
    c.retryCount = m.retryCount;
    c.modbusAddress = m.modbusAddress;
    c.modbusBaud = m.modbusBaud;
    c.modbusParity = m.modbusParity;
    return c;
}
