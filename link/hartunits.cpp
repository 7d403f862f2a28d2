/*
 * Turns a HART unit code into the short name an engineer reads, using a fixed table of codes and
 * names. A compile-time check keeps the table in ascending code order, and the binary search in
 * HartUnitName depends on that order. A code found in the table returns its name as a new QString.
 * Any other code reads "ед. " followed by its number.
 */
#include "link/hartunits.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace {

// One table row. The name is a view over a string literal, so the whole table can be constexpr and
// a QString is built only when a name is returned.
struct Unit
{
    quint8 code;
    QStringView name;
};

// The common HART unit codes, ascending: pressure, volume flow, temperature, electrical,
// volume and length, time, percent, mass, mass flow and density. 251 is a value without a
// unit.
constexpr std::array Units {
    Unit { 1, u"дюйм вод. ст." },
    Unit { 2, u"дюйм рт. ст." },
    Unit { 3, u"фут вод. ст." },
    Unit { 4, u"мм вод. ст." },
    Unit { 5, u"мм рт. ст." },
    Unit { 6, u"psi" },
    Unit { 7, u"бар" },
    Unit { 8, u"мбар" },
    Unit { 9, u"г/см²" },
    Unit { 10, u"кгс/см²" },
    Unit { 11, u"Па" },
    Unit { 12, u"кПа" },
    Unit { 13, u"торр" },
    Unit { 14, u"атм" },
    Unit { 15, u"фут³/мин" },
    Unit { 16, u"гал/мин" },
    Unit { 17, u"л/мин" },
    Unit { 18, u"брит. гал/мин" },
    Unit { 19, u"м³/ч" },
    Unit { 20, u"фут/с" },
    Unit { 21, u"м/с" },
    Unit { 22, u"гал/с" },
    Unit { 23, u"млн гал/сут" },
    Unit { 24, u"л/с" },
    Unit { 25, u"млн л/сут" },
    Unit { 26, u"фут³/с" },
    Unit { 27, u"фут³/сут" },
    Unit { 28, u"м³/с" },
    Unit { 29, u"м³/сут" },
    Unit { 30, u"брит. гал/ч" },
    Unit { 31, u"брит. гал/сут" },
    Unit { 32, u"°C" },
    Unit { 33, u"°F" },
    Unit { 34, u"°R" },
    Unit { 35, u"К" },
    Unit { 36, u"мВ" },
    Unit { 37, u"Ом" },
    Unit { 38, u"Гц" },
    Unit { 39, u"мА" },
    Unit { 40, u"гал" },
    Unit { 41, u"л" },
    Unit { 42, u"брит. гал" },
    Unit { 43, u"м³" },
    Unit { 44, u"фут" },
    Unit { 45, u"м" },
    Unit { 46, u"барр." },
    Unit { 47, u"дюйм" },
    Unit { 48, u"см" },
    Unit { 49, u"мм" },
    Unit { 50, u"мин" },
    Unit { 51, u"с" },
    Unit { 52, u"ч" },
    Unit { 53, u"сут" },
    Unit { 57, u"%" },
    Unit { 58, u"В" },
    Unit { 59, u"pH" },
    Unit { 60, u"г" },
    Unit { 61, u"кг" },
    Unit { 62, u"т" },
    Unit { 63, u"фунт" },
    Unit { 70, u"г/с" },
    Unit { 71, u"г/мин" },
    Unit { 72, u"г/ч" },
    Unit { 73, u"кг/с" },
    Unit { 74, u"кг/мин" },
    Unit { 75, u"кг/ч" },
    Unit { 76, u"кг/сут" },
    Unit { 77, u"т/мин" },
    Unit { 78, u"т/ч" },
    Unit { 79, u"т/сут" },
    Unit { 91, u"г/см³" },
    Unit { 92, u"кг/м³" },
    Unit { 131, u"м³/мин" },
    Unit { 138, u"л/ч" },
    Unit { 237, u"МПа" },
    Unit { 251, u"" },
    Unit { 252, u"(ед. неизвестна)" },
    Unit { 253, u"(особая ед.)" },
};

// std::lower_bound below needs the codes in ascending order. An entry added out of place fails the
// build here; otherwise lookups near it could silently miss.
static_assert(std::is_sorted(Units.begin(), Units.end(),
                             [](const Unit &a, const Unit &b) { return a.code < b.code; }));

} // namespace

QString HartUnitName(quint8 code)
{
    // Finds the first row whose code is not less than the one asked. For 54, which is absent and
    // lies between 53 and 57, this lands on 57, so the equality check below rejects it.
    const auto unit = std::lower_bound(Units.begin(), Units.end(), code,
                                       [](const Unit &u, quint8 c) { return u.code < c; });
    if (unit != Units.end() && unit->code == code)
        return unit->name.toString();
    // Codes missing from the table, e.g. 54, 0 or 255, come out as "ед. 54", "ед. 0", "ед. 255".
    return QStringLiteral("ед. %1").arg(code);
}
