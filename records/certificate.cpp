// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/certificate.h"

#include "common/exception.h"
#include "records/accuracycheckdata.h"

#include <QDir>
#include <QFont>
#include <QJsonArray>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cmath>

namespace {
// The opening tag shared by every table of the protocols; each user appends its own closing tag.
const QString Table
    = QStringLiteral("<table border='1' cellspacing='0' cellpadding='4' width='100%'>");

QString cell(const QString &text, const QString &tag = QStringLiteral("td"))
{
    // Escaping comes before the newline replacement; the other order would escape the inserted
    // <br> into visible text.
    return QStringLiteral("<%1>%2</%1>")
        .arg(tag, text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
}

// The header row passes "th"; every other row uses the default "td".
QString row(std::initializer_list<QString> cells, const QString &tag = QStringLiteral("td"))
{
    QString html = QStringLiteral("<tr>");
    for (const QString &text : cells)
        html += cell(text, tag);
    return html + QStringLiteral("</tr>");
}

QString number(double value, int decimals)
{
    // Fixed notation with the given number of decimals and a decimal point, whatever the system
    // locale.
    return QString::number(value, 'f', decimals);
}

QString signedNumber(double value, int decimals)
{
    // Only values above zero get a "+": 4 becomes "+4.0" with one decimal, -3 becomes "-3.0" from
    // the number itself, and 0 stays "0.0".
    return (value > 0 ? QStringLiteral("+") : QString()) + number(value, decimals);
}

QString modeText(quint16 inputMode)
{
    // Any mode other than 0 reads as 4..20 mA, as SpanUa does.
    return inputMode == 0 ? QStringLiteral("0 .. 20 мА") : QStringLiteral("4 .. 20 мА");
}

QString toleranceText(const CheckSetup &s)
{
    if (s.unit == ToleranceUnit::Microampere)
        return QStringLiteral("±%1 мкА").arg(number(s.tolerance, 1));
    // The percentage form also shows the µA it amounts to: 0.1 % in mode 1 prints as "±0.100 %
    // диапазона (±16.0 мкА)".
    return QStringLiteral("±%1 % диапазона (±%2 мкА)")
        .arg(number(s.tolerance, 3), number(ToleranceUa(s), 1));
}

QString wordText(int word)
{
    // Four hex digits at least, upper case: 42 prints as "0x002A"; wider values are not cut.
    return QStringLiteral("0x") + QString::number(word, 16).toUpper().rightJustified(4, u'0');
}

QString calibrationHtml(const QJsonObject &payload)
{
    QString html;
    const QJsonObject readings = payload.value(QStringLiteral("readings")).toObject();
    // Each section appears only when the payload has it, so a calibration recorded without
    // readings or words still prints its checks.
    if (!readings.isEmpty()) {
        html += QStringLiteral("<h3>Измерения (регистр 1026 при нейтральных коэффициентах)</h3>");
        html += Table;
        // A fixed order of the four reading names; a name missing from the payload prints as 0.
        for (const char *name : { "R1", "R20", "O1", "O20" })
            html += row({ QString::fromLatin1(name),
                          QString::number(readings.value(QLatin1String(name)).toInt()) });
        html += QStringLiteral("</table>");
    }
    const QJsonArray words = payload.value(QStringLiteral("words")).toArray();
    if (!words.isEmpty()) {
        QStringList texts;
        for (const QJsonValue &word : words)
            texts.append(wordText(word.toInt()));
        html += QStringLiteral("<h3>Коэффициенты (регистры 8..15)</h3><p>%1</p>")
                    .arg(texts.join(u' ').toHtmlEscaped());
    }
    // The checks before and after are stored as check objects inside the payload and print through
    // the same table as a standalone check.
    if (payload.contains(QStringLiteral("asFound")))
        html += CheckTableHtml(QStringLiteral("Проверка точности до калибровки"),
                               CheckFromJson(payload.value(QStringLiteral("asFound")).toObject()));
    if (payload.contains(QStringLiteral("asLeft")))
        html += CheckTableHtml(QStringLiteral("Проверка точности после калибровки"),
                               CheckFromJson(payload.value(QStringLiteral("asLeft")).toObject()));
    return html;
}

QString valuesHtml(const QJsonObject &payload)
{
    QString html = QStringLiteral("<h3>Записанные значения</h3>") + Table;
    // Every payload key becomes one row, in the sorted key order QJsonObject keeps.
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it)
        html += row({ it.key(), it.value().toVariant().toString() });
    return html + QStringLiteral("</table>");
}

QString title(EventKind kind)
{
    // The heading both of the protocol and of the PDF's title; kinds other than Check and
    // Calibration use their display text.
    switch (kind) {
    case EventKind::Check:
        return QStringLiteral("Протокол проверки точности модуля ввода-вывода");
    case EventKind::Calibration:
        return QStringLiteral("Протокол калибровки модуля ввода-вывода");
    default:
        return KindText(kind);
    }
}
} // namespace

QString CheckTableHtml(const QString &title, const CheckResult &check)
{
    const CheckSetup &s = check.setup;
    QString html = QStringLiteral("<h3>%1</h3>").arg(title.toHtmlEscaped());
    // The tolerance text is escaped because it is placed into HTML; the mode text is fixed and the
    // two numbers cannot hold markup.
    html += QStringLiteral("<p>Режим входа %1, время интегрирования %2 мс, отсчётов в точке %3, "
                           "допуск %4.</p>")
                .arg(modeText(s.inputMode))
                .arg(s.integrationTime)
                .arg(s.reads)
                .arg(toleranceText(s).toHtmlEscaped());
    html += Table;
    html += row({ QStringLiteral("Точка, мА"), QStringLiteral("Эталон, мА"),
                  QStringLiteral("Среднее, мкА"), QStringLiteral("Отклонение, мкА"),
                  QStringLiteral("Отклонение, %"), QStringLiteral("Выход, мА"),
                  QStringLiteral("Результат") },
                QStringLiteral("th"));
    // A point without a typed output shows a dash; an out-of-range point gets a second line in its
    // verdict cell, which cell turns into a line break.
    for (const CheckPoint &p : check.points)
        html += row({ number(p.nominalMa, 3), number(p.referenceMa, 4), number(p.meanUa, 1),
                      signedNumber(p.deviationUa, 1), signedNumber(p.deviationPercent, 3),
                      p.outputMa ? number(*p.outputMa, 4) : QStringLiteral("—"),
                      VerdictText(p.pass)
                          + (p.outOfRange ? QStringLiteral("\nвне диапазона") : QString()) });
    html += QStringLiteral("</table>");
    // An unfinished check says so instead of a verdict, but its largest deviation is still added
    // whenever at least one point was measured.
    QString verdict = check.complete ? VerdictText(check.passed()) : QStringLiteral("не завершена");
    if (const std::optional<CheckPoint> largest = check.largestDeviation())
        verdict
            += QStringLiteral("; наибольшее отклонение %1 мкА (%2 %) в точке %3 мА")
                   .arg(signedNumber(largest->deviationUa, 1),
                        signedNumber(largest->deviationPercent, 3), number(largest->nominalMa, 3));
    return html + QStringLiteral("<p><b>Итог: %1</b></p>").arg(verdict.toHtmlEscaped());
}

// The head's style keeps table cells on one line, so numbers and dates are not broken across lines
// in narrow columns.
QString CertificateHtml(const RecordEvent &e)
{
    QString html
        = QStringLiteral("<html><head><style>td, th { white-space: nowrap; }</style></head><body>");
    html += QStringLiteral("<h2>%1</h2>").arg(title(e.kind).toHtmlEscaped());
    html += Table;
    html += row({ QStringLiteral("Тип модуля"), e.module.typeText });
    html += row({ QStringLiteral("Регистрационный номер"), e.module.registration() });
    html += row({ QStringLiteral("Версия ПО"), e.module.version });
    html += row({ QStringLiteral("Дата изготовления"),
                  e.module.manufactured
                      ? e.module.manufactured->toString(QStringLiteral("dd.MM.yyyy"))
                      : QString() });
    html += row({ QStringLiteral("Дата и время"),
                  e.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) });
    html += row({ QStringLiteral("Эталонный прибор"), e.instrument });
    html += row({ QStringLiteral("Оператор"), e.operatorName });
    html += row({ QStringLiteral("Версия программы"), e.toolVersion });
    // An id of 0 prints as a dash.
    html += row(
        { QStringLiteral("Номер записи"), e.id ? QString::number(e.id) : QStringLiteral("—") });
    html += QStringLiteral("</table>");
    // The kind decides how the payload is read: a check's payload is itself a check object, a
    // calibration's holds sections, and any other kind is listed key by key.
    switch (e.kind) {
    case EventKind::Check:
        html += CheckTableHtml(QStringLiteral("Точки проверки"), CheckFromJson(e.payload));
        break;
    case EventKind::Calibration:
        html += calibrationHtml(e.payload);
        break;
    default:
        html += valuesHtml(e.payload);
        break;
    }
    html += QStringLiteral("<p><br>Подпись: ____________________</p>");
    return html + QStringLiteral("</body></html>");
}

void WriteCertificatePdf(const RecordEvent &event, const QString &path)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // part-way leaves any earlier file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не удалось создать файл %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    {
        // The inner scope ends the writer before commit, so it is done with the file when the file
        // is committed.
        QPdfWriter writer(&file);
        // Margins are 20 mm on the left and 15 mm on the other three sides.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle(title(event.kind));
        writer.setCreator(QStringLiteral("VK280_View"));
        QTextDocument document;
        QFont font = document.defaultFont();
        // A 9-point default font for the whole protocol, so wide point tables fit the A4 width.
        font.setPointSizeF(9);
        document.setDefaultFont(font);
        document.setHtml(CertificateHtml(event));
        document.print(&writer);
    }
    if (!file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}
