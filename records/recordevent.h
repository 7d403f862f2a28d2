// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The module an event belongs to, as its passport registers name it. Type code, letter and
// number identify it; the version and the manufacture date are what it reported at the time.
struct ModuleIdentity
{
    // No passport holds it: the history keeps a module it could not name apart from every
    // module it could, the passport's own number 0 among them.
    static constexpr QLatin1StringView UnknownLetter { "?" };

    quint16 typeCode = 0;
    QString typeText;
    // "A".."Z", or empty for a module without a series letter.
    QString letter;
    quint16 number = 0;
    QString version;
    std::optional<QDate> manufactured;

    // False for a module whose passport could not be read when the event happened.
    bool known() const { return letter != UnknownLetter; }
    // The registration number as the passport shows it: letter and number ("A123"); "?" when
    // the module is not known.
    QString registration() const
    {
        return known() ? letter + QString::number(number) : QString(UnknownLetter);
    }
    bool sameModule(const ModuleIdentity &other) const
    {
        return typeCode == other.typeCode && letter == other.letter && number == other.number;
    }
};

// The identity in ModuleImage: what the last read of the passport registers gave.
ModuleIdentity IdentityFromImage();
// The module of an event whose passport could not be read.
ModuleIdentity UnknownModule();

enum class EventKind { Check, Calibration, ServiceWrite, OperatingWrite };

// The name stored in the database and the queue, and the one the engineer reads.
QString KindName(EventKind kind);
std::optional<EventKind> KindFromName(const QString &name);
QString KindText(EventKind kind);

// One thing done to a module: an accuracy check, a calibration or a parameter write.
struct RecordEvent
{
    // The database's number of the event; 0 until it is stored.
    qint64 id = 0;
    // Made once when the event happens: a record written again from the queue after a crash is
    // recognised and stored once.
    QString uid;
    EventKind kind = EventKind::Check;
    // In UTC, to the millisecond.
    QDateTime at;
    ModuleIdentity module;
    QString toolVersion;
    QString operatorName;
    QString instrument;
    // "PASS", "FAIL", or empty where the event has no verdict.
    QString verdict;
    // What the kind of event carries: readings, coefficient words, the values written.
    QJsonObject payload;
};

// A new event of this moment, with a fresh uid and the tool's version.
RecordEvent NewEvent(EventKind kind, const ModuleIdentity &module);

// One line of JSON without the line end, as the offline queue keeps it; the id is not part of
// it.
QByteArray EventToJson(const RecordEvent &event);
// Nothing for a text that is not such a line.
std::optional<RecordEvent> EventFromJson(const QByteArray &line);

// Dates and moments as the database and the queue store them: text that sorts in time order.
QString MomentText(const QDateTime &moment);
QDateTime MomentFromText(const QString &text);
