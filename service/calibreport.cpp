// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibreport.h"

#include "common/csvdialect.h"
#include "common/exception.h"
#include "link/fixedcoef.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "link/servicecodes.h"
#include "platform/clock.h"
#include "platform/linefile.h"
#include "platform/replacefile.h"
#include "platform/versioninfo.h"
#include "records/certificate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonArray>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>

#include <cmath>

namespace {
// JournalPathFor joins this name to a report's folder, so every report saved into one folder adds
// to the same journal.
const QString JournalName = QStringLiteral("calibration-journal.csv");
// Only a numberLetter code above this, and at most 26 beyond it, becomes a character before the
// module number. Any other value, zero included, gives the number alone.
constexpr quint8 NoLetter = 64;

QString dateText(const std::optional<QDate> &date)
{
    // An absent date gives an empty text.
    return date ? ModuleDateText(*date) : QString();
}

QString wordText(quint16 word)
{
    // Only the digits are upper-cased and padded to four, so 0xabc reads 0x0ABC and 1 reads
    // 0x0001.
    return QStringLiteral("0x") + QString::number(word, 16).toUpper().rightJustified(4, u'0');
}

double number(const TCalibData::CoefficientWords &words, int index)
{
    // Decodes the high and low word of coefficient index (0..3) back to the number those words
    // actually hold.
    return DecodeFixed({ words[2 * index], words[2 * index + 1] });
}

double number(const CalibNumbers &numbers, int index)
{
    // Same order as CoefficientNames and the word pairs in Words: input gain, input offset, output
    // gain, output offset.
    const double values[]
        = { numbers.inputGain, numbers.inputOffset, numbers.outputGain, numbers.outputOffset };
    return values[index];
}

QString numberText(double value)
{
    return QString::number(value, 'f', 6);
}

// The accepted readings of an input check: the whole numbers within the tolerance.
struct Limits
{
    quint16 expected;
    // low and high are inclusive whole-number bounds.
    int low;
    int high;
};
Limits limits(quint16 expected)
{
    // Uses the same single-precision tolerance as InputReadingAccepted. For 52464 the tolerance is
    // 5246.4, so the bounds are ceil(47217.6) = 47218 and floor(57710.4) = 57710.
    const float tolerance = static_cast<float>(expected) * InputTolerance;
    return { expected, int(std::ceil(expected - tolerance)),
             int(std::floor(expected + tolerance)) };
}

const char16_t *const CoefficientNames[]
    = { u"Усиление входа", u"Смещение входа", u"Усиление выхода", u"Смещение выхода" };

// Each line of the text on a line of its own in the cell.
QString cell(const QString &text)
{
    // Escaping comes before the newline replacement, so the inserted <br> tags are not escaped
    // themselves.
    return QStringLiteral("<td>") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))
        + QStringLiteral("</td>");
}

QString row(std::initializer_list<QString> cells)
{
    QString html = QStringLiteral("<tr>");
    for (const QString &text : cells)
        html += cell(text);
    return html + QStringLiteral("</tr>");
}

} // namespace

QString CalibrationReportHtml(const CalibrationReport &r)
{
    // This opening tag is reused for each table of the page.
    const QString table
        = QStringLiteral("<table border='1' cellspacing='0' cellpadding='4' width='100%'>");
    // Numbers and register words read best unbroken; the column heads may wrap.
    QString html
        = QStringLiteral("<html><head><style>td { white-space: nowrap; }</style></head><body>");
    html += QStringLiteral("<h2>Протокол калибровки модуля ввода-вывода</h2>");
    html += table;
    const CalibratedModule &m = r.module;
    html += row({ QStringLiteral("Тип модуля"), m.typeText });
    html += row({ QStringLiteral("Регистрационный номер"), m.registration });
    html += row({ QStringLiteral("Версия ПО модуля"), m.versionText });
    html += row({ QStringLiteral("Дата изготовления"), m.manufactured });
    html += row({ QStringLiteral("Предыдущая калибровка (по модулю)"),
                  m.calibratedBefore.isEmpty() ? QStringLiteral("нет") : m.calibratedBefore });
    html += row({ QStringLiteral("Дата и время калибровки"),
                  r.finished.toString(QStringLiteral("dd.MM.yyyy HH:mm")) });
    html += row({ QStringLiteral("Порт"),
                  QStringLiteral("%1, %2 бод, чётность %3")
                      .arg(m.port)
                      .arg(m.baud)
                      .arg(ParityName(m.parity)) });
    html += row({ QStringLiteral("Адрес модуля"), QString::number(m.station) });
    html += row({ QStringLiteral("Эталонный прибор"), r.signers.reference });
    // trimmed drops the trailing space that an empty toolVersion would leave after the program
    // name.
    html += row({ QStringLiteral("Программа"),
                  QStringLiteral("VK280_View %1").arg(r.toolVersion).trimmed() });
    html += QStringLiteral("</table>");

    html += QStringLiteral("<h3>Измерения: регистр 1026 при нейтральных коэффициентах, "
                           "в отсчётах АЦП</h3>");
    html += table;
    html += QStringLiteral("<tr><th>Точка</th><th>Норма,<br>отсч.</th><th>Допуск,<br>отсч.</th>"
                           "<th>Измерено,<br>отсч.</th><th>Разница,<br>отсч.</th></tr>");
    // The difference is taken as int, so a reading under the norm comes out negative: 2600 against
    // 2633 gives −33.
    const auto checked = [&](const QString &name, quint16 reading, quint16 expected) {
        const Limits l = limits(expected);
        return row({ name, QString::number(expected),
                     QStringLiteral("±10 %\n%1..%2").arg(l.low).arg(l.high),
                     QString::number(reading), QString::number(int(reading) - int(expected)) });
    };
    html += checked(QStringLiteral("Вход 1 мА (R1)"), r.readings.R1, ExpectedAt1mA);
    html += checked(QStringLiteral("Вход 20 мА (R20)"), r.readings.R20, ExpectedAt20mA);
    const QString none = QStringLiteral("—");
    // The output readings have no expected value: any slope but a flat one is accepted.
    html += row(
        { QStringLiteral("Выход 1 мА (O1)"), none, none, QString::number(r.readings.O1), none });
    html += row(
        { QStringLiteral("Выход 20 мА (O20)"), none, none, QString::number(r.readings.O20), none });
    html += QStringLiteral("</table>");

    html += QStringLiteral("<h3>Коэффициенты (регистры 8..15)</h3>");
    html += table;
    html += QStringLiteral("<tr><th>Коэффициент</th><th>При измерениях</th><th>Слова</th>"
                           "<th>После калибровки</th><th>Слова</th></tr>");
    // The first value decodes wordsDuring. The second is the computed number as kept in
    // numbersAfter; it is not read back from wordsAfter.
    for (int i = 0; i < 4; ++i) {
        html += row({ QString::fromUtf16(CoefficientNames[i]), numberText(number(r.wordsDuring, i)),
                      wordText(r.wordsDuring[2 * i]) + u'\n' + wordText(r.wordsDuring[2 * i + 1]),
                      numberText(number(r.numbersAfter, i)),
                      wordText(r.wordsAfter[2 * i]) + u'\n' + wordText(r.wordsAfter[2 * i + 1]) });
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p>Входная пара переводит R1 в 1000 мкА и R20 в 20000 мкА; выходная "
                           "пара переводит 1000 мкА в O1 и 20000 мкА в O20.</p>");
    // A check table appears only for a check that was run.
    if (r.asFound)
        html += CheckTableHtml(QStringLiteral("Проверка точности до калибровки"), *r.asFound);
    if (r.asLeft)
        html += CheckTableHtml(QStringLiteral("Проверка точности после калибровки"), *r.asLeft);
    // The name is escaped here because it goes into the HTML directly rather than through cell().
    // A blank name leaves a line to write on.
    const QString name = r.signers.operatorName.isEmpty() ? QStringLiteral("____________________")
                                                          : r.signers.operatorName.toHtmlEscaped();
    html += QStringLiteral("<p><br>Калибровку выполнил: %1 &nbsp;&nbsp; Подпись: "
                           "____________________</p>")
                .arg(name);
    return html + QStringLiteral("</body></html>");
}

CalibratedModule CalibratedModuleFromImage()
{
    // Reads ModuleImage and ModbusParams as they are at the call. It must therefore be called
    // while the service registers and the link settings are those of the module being calibrated.
    const TModuleImage &image = ModuleImage;
    CalibratedModule m;
    m.typeText = image.typeText;
    const bool letter = image.numberLetter > NoLetter && image.numberLetter <= NoLetter + 26;
    m.registration = (letter ? QString(QChar(image.numberLetter)) : QString())
        + QString::number(image.moduleNumber);
    m.versionText = image.versionText;
    m.manufactured = dateText(image.manufactureDate);
    m.calibratedBefore = dateText(image.calibrationDate);
    m.port = ModbusParams.PortName;
    m.baud = ModbusParams.Baud;
    m.parity = ModbusParams.Parity;
    m.station = ModbusParams.Station;
    return m;
}

CalibrationReport MakeCalibrationReport(const CalibratedModule &module,
                                        const TCalibData &calibration, const QDateTime &finished,
                                        const CalibrationSigners &signers)
{
    CalibrationReport r;
    // wordsDuring stays NeutralWords, and asFound and asLeft stay empty here. The caller sets them
    // when they apply.
    r.finished = finished;
    // The version is empty when the version information has no FileVersion.
    r.toolVersion = platform::VersionString(QStringLiteral("FileVersion")).value_or(QString());
    r.signers = signers;
    r.module = module;
    r.readings = calibration.Readings;
    r.wordsAfter = calibration.Words;
    r.numbersAfter = calibration.Numbers;
    return r;
}

RecordEvent CalibrationEvent(const CalibrationReport &report, const ModuleIdentity &module)
{
    RecordEvent e = NewEvent(EventKind::Calibration, module);
    // The event time is kept in UTC, while the payload's «calibrated» date below is the date of
    // finished in its own time spec.
    e.at = report.finished.toUTC();
    e.operatorName = report.signers.operatorName;
    e.instrument = report.signers.reference;
    // Without a check after the calibration, the verdict is left as NewEvent made it.
    if (report.asLeft)
        e.verdict = VerdictName(report.asLeft->passed());
    const CalibReadings &r = report.readings;
    QJsonArray words;
    // The words go in register order as plain numbers.
    for (quint16 word : report.wordsAfter)
        words.append(word);
    e.payload = { { QStringLiteral("readings"),
                    QJsonObject { { QStringLiteral("R1"), r.R1 },
                                  { QStringLiteral("R20"), r.R20 },
                                  { QStringLiteral("O1"), r.O1 },
                                  { QStringLiteral("O20"), r.O20 } } },
                  { QStringLiteral("words"), words },
                  { QStringLiteral("calibrated"), report.finished.date().toString(Qt::ISODate) },
                  { QStringLiteral("calibratedBefore"), report.module.calibratedBefore } };
    if (report.asFound)
        e.payload.insert(QStringLiteral("asFound"), CheckToJson(*report.asFound));
    if (report.asLeft)
        e.payload.insert(QStringLiteral("asLeft"), CheckToJson(*report.asLeft));
    return e;
}

void WriteReportPdf(const CalibrationReport &report, const QString &path)
{
    // ReplaceFile hands the lambda the output device and returns an empty reason on success. A
    // non-empty reason is raised with the native path.
    const QString reason = platform::ReplaceFile(path, [&report](QIODevice &output) {
        QPdfWriter writer(&output);
        // A4 portrait, with margins in millimetres: 20 on the left and 15 on the top, right and
        // bottom.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Протокол калибровки"));
        writer.setCreator(QStringLiteral("VK280_View"));
        QTextDocument document;
        // The page holds its tables at this size whatever size the screen's font has.
        QFont font = document.defaultFont();
        font.setPointSizeF(9);
        document.setDefaultFont(font);
        document.setHtml(CalibrationReportHtml(report));
        document.print(&writer);
        return true;
    });
    if (!reason.isEmpty())
        throw Exception(QStringLiteral("Не удалось записать файл %1: %2")
                            .arg(QDir::toNativeSeparators(path), reason));
}

// CheckJournal compares this header byte for byte, so changing any heading or its order makes
// existing journals refused. JournalLine must give its 21 fields in this same order.
QString JournalHeader()
{
    return CsvJoin({ QStringLiteral("Время"),
                     QStringLiteral("Тип модуля"),
                     QStringLiteral("Рег. номер"),
                     QStringLiteral("Версия ПО"),
                     QStringLiteral("Дата изготовления"),
                     QStringLiteral("Порт"),
                     QStringLiteral("Скорость, бод"),
                     QStringLiteral("Чётность"),
                     QStringLiteral("Адрес"),
                     QStringLiteral("R1, отсч."),
                     QStringLiteral("R20, отсч."),
                     QStringLiteral("O1, отсч."),
                     QStringLiteral("O20, отсч."),
                     QStringLiteral("Усиление входа"),
                     QStringLiteral("Смещение входа"),
                     QStringLiteral("Усиление выхода"),
                     QStringLiteral("Смещение выхода"),
                     QStringLiteral("Регистры 8..15"),
                     QStringLiteral("Калибровку выполнил"),
                     QStringLiteral("Эталонный прибор"),
                     QStringLiteral("Версия VK280_View") });
}

// Gives thirteen fields of module, link and readings, then four coefficients, the words, the two
// signers and the version: 21 in all, as in JournalHeader. calibratedBefore is not kept in the
// journal.
QString JournalLine(const CalibrationReport &r)
{
    const CalibratedModule &m = r.module;
    QStringList fields { CsvLocalTime(r.finished),
                         m.typeText,
                         m.registration,
                         m.versionText,
                         m.manufactured,
                         m.port,
                         QString::number(m.baud),
                         ParityName(m.parity),
                         QString::number(m.station),
                         QString::number(r.readings.R1),
                         QString::number(r.readings.R20),
                         QString::number(r.readings.O1),
                         QString::number(r.readings.O20) };
    // The coefficients come from numbersAfter, with six decimals in the CSV dialect's number form.
    for (int i = 0; i < 4; ++i)
        fields.append(CsvDecimal(number(r.numbersAfter, i), 6));
    // All eight words share one field, separated by spaces: «0x0001 0x0000 …».
    QStringList words;
    for (quint16 word : r.wordsAfter)
        words.append(wordText(word));
    fields << words.join(u' ') << r.signers.operatorName << r.signers.reference << r.toolVersion;
    return CsvJoin(fields);
}

void CheckJournal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // A missing journal is started; one that cannot be read fails at the append.
    // The byte order mark, the header and its newline, exactly as AppendToJournal writes them into
    // a new file.
    const QByteArray head = CsvByteOrderMark + JournalHeader().toUtf8() + '\n';
    const QByteArray start = file.read(head.size());
    // An empty file passes; a file shorter than the header, or starting with anything else, is
    // refused. Only the start is compared, and what follows the header is not read.
    if (!start.isEmpty() && start != head)
        throw Exception(QStringLiteral("Файл %1 не является журналом калибровок этой версии "
                                       "программы: строку в него добавить нельзя.\n"
                                       "Сохраните протокол в другую папку или переименуйте "
                                       "этот файл.")
                            .arg(QDir::toNativeSeparators(path)));
}

void AppendToJournal(const CalibrationReport &report, const QString &path)
{
    // The check comes first, so a foreign file is refused before anything is appended to it.
    CheckJournal(path);
    platform::LineFile file;
    if (!file.open(path, platform::LineFile::Mode::Append))
        throw Exception(QStringLiteral("Не удалось открыть журнал %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray text;
    // A size of zero or less marks a new or empty file. Such a file gets the byte order mark and
    // the header in the same write as the line.
    if (file.size() <= 0)
        text = CsvByteOrderMark + JournalHeader().toUtf8() + '\n';
    text += JournalLine(report).toUtf8() + '\n';
    if (!file.write(text))
        throw Exception(QStringLiteral("Не удалось записать журнал %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}

QString JournalPathFor(const QString &reportPath)
{
    // absoluteDir resolves a relative report path against the current directory, so «out/m.pdf»
    // gives «<current dir>/out/calibration-journal.csv».
    return QFileInfo(reportPath).absoluteDir().filePath(JournalName);
}
