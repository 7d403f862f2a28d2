// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recordevent.h"

#include "link/moduleimage.h"
#include "platform/clock.h"
#include "platform/versioninfo.h"

#include <QJsonDocument>
#include <QUuid>

namespace {
constexpr quint8 NoLetter = 64;

// One row per kind: the name stored in the database and the queue, and the text shown to the
// engineer. A kind without a row gives empty strings in all three lookups. Its events would then
// be written with an empty "kind", which EventFromJson refuses, so drain moves them to
// ".rejected".
struct KindNames
{
    EventKind kind;
    const char *name;
    const char16_t *text;
};
constexpr KindNames Kinds[] = {
    { EventKind::Check, "check", u"Проверка точности" },
    { EventKind::Calibration, "calibration", u"Калибровка" },
    { EventKind::ServiceWrite, "service-write", u"Запись служебных параметров" },
    { EventKind::OperatingWrite, "operating-write", u"Запись параметров модуля" },
};

// A missing date is stored as an empty string. Reading it back, any text that is not a valid ISO
// date becomes no date.
QString dateText(const std::optional<QDate> &date)
{
    return date ? date->toString(Qt::ISODate) : QString();
}

std::optional<QDate> dateFromText(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}
} // namespace

ModuleIdentity IdentityFromImage()
{
    const TModuleImage &image = ModuleImage;
    ModuleIdentity identity;
    identity.typeCode = image.typeCode;
    identity.typeText = image.typeText;
    // Only the 26 codes just above NoLetter become a letter. Any other value leaves the letter
    // empty: the module then counts as one without a series letter, and is still known().
    if (image.numberLetter > NoLetter && image.numberLetter <= NoLetter + 26)
        identity.letter = QString(QChar(image.numberLetter));
    identity.number = image.moduleNumber;
    identity.version = image.versionText;
    identity.manufactured = image.manufactureDate;
    return identity;
}

// Type code and number stay 0, but the "?" letter keeps sameModule from matching a real module
// numbered 0.
ModuleIdentity UnknownModule()
{
    ModuleIdentity identity;
    identity.letter = ModuleIdentity::UnknownLetter;
    identity.typeText = QStringLiteral("Модуль не опознан");
    return identity;
}

QString KindName(EventKind kind)
{
    for (const KindNames &k : Kinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return {};
}

std::optional<EventKind> KindFromName(const QString &name)
{
    for (const KindNames &k : Kinds)
        if (name == QLatin1String(k.name))
            return k.kind;
    return std::nullopt;
}

QString KindText(EventKind kind)
{
    for (const KindNames &k : Kinds)
        if (k.kind == kind)
            return QString::fromUtf16(k.text);
    return {};
}

RecordEvent NewEvent(EventKind kind, const ModuleIdentity &module)
{
    RecordEvent event;
    event.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    event.kind = kind;
    // Stored in UTC, so that moments taken under different time zones compare and sort alike.
    event.at = platform::Now().toUTC();
    event.module = module;
    // Empty when the version resource gives nothing.
    event.toolVersion = platform::VersionString(QStringLiteral("FileVersion")).value_or(QString());
    return event;
}

// Fixed-width fields with milliseconds and a trailing Z, so comparing the texts orders moments in
// time.
QString MomentText(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime MomentFromText(const QString &text)
{
    // Text that is not ISO with milliseconds gives an invalid moment, which EventFromJson refuses.
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    return moment.toUTC();
}

QByteArray EventToJson(const RecordEvent &e)
{
    const QJsonObject module { { QStringLiteral("typeCode"), e.module.typeCode },
                               { QStringLiteral("typeText"), e.module.typeText },
                               { QStringLiteral("letter"), e.module.letter },
                               { QStringLiteral("number"), e.module.number },
                               { QStringLiteral("version"), e.module.version },
                               { QStringLiteral("manufactured"),
                                 dateText(e.module.manufactured) } };
    const QJsonObject object { { QStringLiteral("uid"), e.uid },
                               { QStringLiteral("kind"), KindName(e.kind) },
                               { QStringLiteral("at"), MomentText(e.at) },
                               { QStringLiteral("module"), module },
                               { QStringLiteral("tool"), e.toolVersion },
                               { QStringLiteral("operator"), e.operatorName },
                               { QStringLiteral("instrument"), e.instrument },
                               { QStringLiteral("verdict"), e.verdict },
                               { QStringLiteral("payload"), e.payload } };
    // Compact output has no line breaks, and newlines inside strings are escaped, so one event is
    // exactly one queue line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<RecordEvent> EventFromJson(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    const std::optional<EventKind> kind = KindFromName(o.value(QStringLiteral("kind")).toString());
    RecordEvent e;
    e.uid = o.value(QStringLiteral("uid")).toString();
    e.at = MomentFromText(o.value(QStringLiteral("at")).toString());
    // Only kind, uid and moment are required. Every other field missing from the line falls back
    // to 0, an empty string, no date or an empty payload.
    if (!kind || e.uid.isEmpty() || !e.at.isValid())
        return std::nullopt;
    e.kind = *kind;
    const QJsonObject m = o.value(QStringLiteral("module")).toObject();
    // A missing or non-numeric value reads as 0.
    e.module.typeCode = quint16(m.value(QStringLiteral("typeCode")).toInt());
    e.module.typeText = m.value(QStringLiteral("typeText")).toString();
    e.module.letter = m.value(QStringLiteral("letter")).toString();
    e.module.number = quint16(m.value(QStringLiteral("number")).toInt());
    e.module.version = m.value(QStringLiteral("version")).toString();
    e.module.manufactured = dateFromText(m.value(QStringLiteral("manufactured")).toString());
    e.toolVersion = o.value(QStringLiteral("tool")).toString();
    e.operatorName = o.value(QStringLiteral("operator")).toString();
    e.instrument = o.value(QStringLiteral("instrument")).toString();
    e.verdict = o.value(QStringLiteral("verdict")).toString();
    e.payload = o.value(QStringLiteral("payload")).toObject();
    return e;
}
