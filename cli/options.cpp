// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include "common/intparse.h"

namespace {
// A known long option of a command: its name without the leading dashes, and whether a value
// follows it (true) or it stands alone as a flag (false).
struct OptionRule
{
    const char *name;
    bool takesValue;
};

// Every option of every command; which command takes which is checked when it runs.
constexpr OptionRule CommandOptionRules[] = {
    { "integration", true }, { "input", true }, { "output", true }, { "period", true },
    { "csv", true },         { "count", true }, { "all", false },   { "stations", true },
    { "module", true },      { "pdf", true },   { "only", true },   { "identity", true },
    { "csv-dialect", true },
};

// This is an exact, case-sensitive match found by linear search. The pointer is into the static
// table, so it stays valid for the whole run. nullptr means the name is none of the command
// options, and ParseInvocation then reports it as unknown.
const OptionRule *findCommandOption(const QString &name)
{
    for (const OptionRule &rule : CommandOptionRules)
        if (name == QLatin1String(rule.name))
            return &rule;
    return nullptr;
}

// The match ignores case, so "ODD" and "Odd" both give 1. The result is the position in the order
// none, odd, even. Any other text, an empty one included, raises UsageError quoting the text as
// given.
quint8 parityIndex(const QString &text)
{
    const QString lower = text.toLower();
    if (lower == u"none")
        return 0;
    if (lower == u"odd")
        return 1;
    if (lower == u"even")
        return 2;
    throw UsageError(
        QStringLiteral("--parity: ожидается none, odd или even, получено «%1»").arg(text));
}

// The speeds of the port dialog; the module and the link library know no others.
qint32 baudRate(const QString &text)
{
    static const QList<qint32> speeds { 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200 };
    // Two checks run in turn: ParseNumber bounds the text to 1..115200, then the value must be one
    // of the listed speeds. For example, "14400" passes the first check and fails the second,
    // while "230400" fails the first, so its message is ParseNumber's range message, not the list.
    const qint32 baud = ParseNumber(QStringLiteral("--baud"), text, 1, 115200);
    if (!speeds.contains(baud))
        throw UsageError(QStringLiteral("--baud: скорость %1 не из ряда 2400, 4800, 9600, 19200, "
                                        "28800, 38400, 57600, 115200")
                             .arg(baud));
    return baud;
}
} // namespace

// Text that IntParse cannot read and a number outside min..max fail alike, with both bounds
// inclusive. The message names `what`, the range and the text as given, e.g. "--station: ожидается
// число от 1 до 247, получено «0»".
qint32 ParseNumber(const QString &what, const QString &text, qint32 min, qint32 max)
{
    const std::optional<qint32> value = IntParse(text);
    if (!value || *value < min || *value > max)
        throw UsageError(QStringLiteral("%1: ожидается число от %2 до %3, получено «%4»")
                             .arg(what)
                             .arg(min)
                             .arg(max)
                             .arg(text));
    return *value;
}

// A single left-to-right pass; i may advance once more inside takeValue when the value is the next
// argument. Options and words may be interleaved, so "status --port COM3" and "--port COM3 status"
// give the same Invocation. A repeated option keeps its last value.
Invocation ParseInvocation(const QStringList &arguments)
{
    Invocation invocation;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Words are anything after "--", anything not starting with '-', and "-" alone. A negative
        // number such as "-5" is therefore not a word unless "--" came before it; it falls through
        // to the unknown-option error below.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            invocation.words << argument;
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        if (argument == u"-h" || argument == u"--help") {
            invocation.help = true;
            continue;
        }
        if (argument == u"--version") {
            invocation.version = true;
            continue;
        }
        // Apart from -h, no short options exist: any other single-dash argument such as "-p" ends
        // here.
        if (!argument.startsWith(u"--"))
            throw UsageError(QStringLiteral("Неизвестный параметр %1").arg(argument));
        QString name = argument.mid(2);
        std::optional<QString> value;
        // The split is at the first '=': "--csv=a=b.csv" gives name "csv" and value "a=b.csv", and
        // "--port=" gives an empty but present value.
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        // An inline value wins. Otherwise the next argument is consumed whatever it looks like, so
        // "--port --json" takes "--json" as the port. At the end of the list there is no value,
        // and UsageError names the option.
        const auto takeValue = [&]() -> QString {
            if (value)
                return *value;
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("--%1: не задано значение").arg(name));
            return arguments[++i];
        };
        // --json is a flag only: "--json=1" fails this test and, being absent from the command
        // table, ends as an unknown option.
        if (name == u"json" && !value) {
            invocation.json = true;
        } else if (name == u"port") {
            invocation.port = takeValue();
        } else if (name == u"baud") {
            invocation.baud = baudRate(takeValue());
        } else if (name == u"parity") {
            invocation.parity = parityIndex(takeValue());
        } else if (name == u"station") {
            invocation.station
                = quint8(ParseNumber(QStringLiteral("--station"), takeValue(), 1, 247));
        } else if (const OptionRule *rule = findCommandOption(name)) {
            // Flags and valued options share one map, and a flag's entry holds an empty text, so
            // its presence, not its text, is what marks it.
            if (!rule->takesValue && value)
                throw UsageError(QStringLiteral("--%1 не принимает значения").arg(name));
            invocation.commandOptions[name] = rule->takesValue ? takeValue() : QString();
        } else {
            throw UsageError(QStringLiteral("Неизвестный параметр --%1").arg(name));
        }
    }
    return invocation;
}

// Allowed names are checked before required ones, so an option the command does not take is
// reported even when a required one is also missing. The command in the message is every word
// joined by spaces, arguments included, e.g. "hart 0 1".
void CheckCommandOptions(const Invocation &invocation, const QStringList &allowed,
                         const QStringList &required)
{
    const QString command = invocation.words.join(u' ');
    for (auto it = invocation.commandOptions.cbegin(); it != invocation.commandOptions.cend(); ++it)
        if (!allowed.contains(it.key()))
            throw UsageError(
                QStringLiteral("Команда «%1» не принимает --%2").arg(command, it.key()));
    for (const QString &name : required)
        if (!invocation.commandOptions.contains(name))
            throw UsageError(QStringLiteral("Команде «%1» нужен --%2").arg(command, name));
}

// Static text: the option names in it and those in CommandOptionRules and ParseInvocation are not
// checked against each other, so a renamed option must be changed in both.
QString HelpText()
{
    return QStringLiteral(
        "Использование: vk280ctl [--port ИМЯ] [--baud N] [--parity none|odd|even]\n"
        "                        [--station N] [--json] КОМАНДА\n"
        "       vk280ctl --help | --version [--json]\n"
        "\n"
        "Модуль VK (7)280 из командной строки, через ту же библиотеку связи, что и VK280_View.\n"
        "Порт, скорость, четность и адрес по умолчанию берутся из файла настроек VK280_View.\n"
        "\n"
        "Команды:\n"
        "  status                  ток, флаги статуса, состояние HART-модема, маска\n"
        "                          подчиненных устройств\n"
        "  params                  режим входа, режим выхода, время интегрирования\n"
        "  params set --integration МС --input 0-20|4-20 --output 0-20|4-20|off\n"
        "                          записать параметры модуля и перезапустить модуль\n"
        "  service                 служебные параметры модуля (адрес, скорость, паритет,\n"
        "                          паспорт)\n"
        "  hart АДРЕС КОМАНДА [БАЙТ...]\n"
        "                          послать HART-команду (до 25 байт данных), дождаться\n"
        "                          модема, считать и расшифровать ответ\n"
        "  scan [--all] [--stations ПЕРВЫЙ-ПОСЛЕДНИЙ]\n"
        "                          найти модули на порту (--all: на всех скоростях и\n"
        "                          четностях)\n"
        "  watch --period МС [--csv ФАЙЛ] [--csv-dialect spreadsheet|rfc4180]\n"
        "        [--count N]\n"
        "                          опрашивать модуль до SIGINT/SIGTERM (или N раз), строка\n"
        "                          на опрос; CSV по умолчанию — в формате файла настроек\n"
        "                          ([CSV] Dialect), иначе spreadsheet: «;», десятичная\n"
        "                          запятая, BOM, русский заголовок; rfc4180: «,», точка,\n"
        "                          без BOM, английские имена столбцов\n"
        "  history [--module БУКВА НОМЕР]\n"
        "                          история модулей: модули с датами калибровки и проверки\n"
        "                          или события одного модуля с номерами записей\n"
        "  certificate НОМЕР --pdf ФАЙЛ\n"
        "                          протокол записи истории в PDF\n"
        "  config save ФАЙЛ        сохранить конфигурацию модуля (параметры работы,\n"
        "                          HART-модема, служебные, паспорт) в файл JSON\n"
        "  config diff ФАЙЛ        сравнить файл с модулем по полям\n"
        "  config apply ФАЙЛ [--only op,hart,service]\n"
        "                   [--identity number,manufacture-date,calibration-date]\n"
        "                          записать группы (по умолчанию все три), считать\n"
        "                          обратно и сверить; паспорт — только названные поля.\n"
        "                          Для service и паспорта нужен пароль: из терминала\n"
        "                          или из переменной окружения VK280_SERVICE_PASSWORD\n"
        "\n"
        "Числа десятичные или шестнадцатеричные (0x1F, $1F). --json: результат и ошибки\n"
        "в JSON, по объекту в строке (и эта справка: {\"help\": текст}).\n"
        "scan показывает ход поиска в stderr, когда stderr — терминал.\n"
        "\n"
        "Код завершения:\n"
        "  0  успешно (watch: также остановлен сигналом)\n"
        "  1  прочая ошибка (например, файл CSV не записывается)\n"
        "  2  неверные аргументы или значения, которые отклонило бы и окно\n"
        "  3  ошибка связи: нет библиотеки, порт не открылся, нет ответа, ошибка CRC\n"
        "  4  модуль отказал: исключение Modbus или недопустимые данные в ответе;\n"
        "     hart: HART-устройство не ответило (статус 65535), не выполнило команду\n"
        "     (код ответа — ошибка, например 64: команда не реализована), ответ\n"
        "     неполон или длиннее 25 байт, модем занят дольше 10 с\n"
        "  130  scan прерван сигналом SIGINT/SIGTERM (найденное до того выведено)\n");
}
