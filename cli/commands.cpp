// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include "cli/configcommand.h"
#include "cli/failure.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/statusview.h"
#include "cli/stopsignal.h"
#include "cli/watch.h"
#include "common/intparse.h"
#include "link/busscan.h"
#include "link/commerror.h"
#include "link/hartdecode.h"
#include "link/hartexchange.h"
#include "link/hartio.h"
#include "link/hartstatus.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/servicecodes.h"
#include "link/serviceparams.h"
#include "platform/clock.h"
#include "platform/terminal.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <limits>
#include <span>

namespace {
// Indexed by the module's mode value; modeText turns any value past the last entry into the last
// entry.
constexpr std::array<QStringView, 2> InputModeTexts { u"0 .. 20 мА", u"4 .. 20 мА" };
constexpr std::array<QStringView, 3> OutputModeTexts { u"0 .. 20 мА", u"4 .. 20 мА", u"выключен" };
// The modem is asked every ModemPollMs whether it still sends; a HART transaction with its
// retries takes well under a second, so after ModemWaitMs the modem counts as stuck.
constexpr unsigned ModemPollMs = 50;
// With ModemPollMs at 50 this allows 200 reads of the modem state. Only the sleeps are counted, so
// the real wait also includes the time of each read.
constexpr unsigned ModemWaitMs = 10000;

// As the window shows a mode: a value beyond the last item shows the last item.
template<std::size_t N> QString modeText(const std::array<QStringView, N> &texts, quint16 value)
{
    // Example: output mode 7 with three texts gives min(7, 2) = 2, "выключен"; input mode 5 gives
    // index 1, "4 .. 20 мА".
    return texts[std::min<std::size_t>(value, N - 1)].toString();
}

// Bit n set lists address n; only the low 16 bits are looked at. Example: mask 0x0005 gives [0,
// 2], and 0 gives an empty array.
QJsonArray slaveList(quint16 mask)
{
    QJsonArray slaves;
    for (int address = 0; address < 16; ++address)
        if (mask & (1u << address))
            slaves.append(address);
    return slaves;
}

// The count includes the command word itself, so a bare command has one word. A wrong count is a
// usage error naming that word.
void expectWords(const Invocation &invocation, qsizetype min, qsizetype max)
{
    const qsizetype count = invocation.words.size();
    if (count < min || count > max)
        throw UsageError(QStringLiteral("Команда «%1»: неверное число аргументов; см. --help")
                             .arg(invocation.words.first()));
}

ExitCode status(const Invocation &invocation, const Report &report, const Connect &connect)
{
    expectWords(invocation, 1, 1);
    CheckCommandOptions(invocation, {});
    // Unlike scan, which passes false and opens the port at each setting itself, status needs the
    // configured port before its reads.
    connect(true);
    // The order of the window's poll cycle: 1024..1026, then 768, then 769.
    ReadModuleStatus();
    ReadHartModemStatus();
    // ModuleImage is shared state filled by the two reads above; everything reported below is
    // taken from it, so the reads must come first.
    const TModuleImage &m = ModuleImage;
    const QString modem = ModemStateText();
    QStringList lines { QStringLiteral("Выходной ток: %1 мкА").arg(m.currentValue) };
    QJsonObject object {
        { QStringLiteral("current_ua"), m.currentValue },
        { QStringLiteral("module_flags"), m.moduleFlags },
        { QStringLiteral("data_flags"), m.dataFlags },
        { QStringLiteral("modem_state"), m.modemState },
        { QStringLiteral("modem_state_text"), modem },
        { QStringLiteral("slave_mask"), m.slaveStatus },
        { QStringLiteral("slaves"), slaveList(m.slaveStatus) },
    };
    // Paired with StatusFlags() by index, so these keys must stay in the same order as the flags
    // that function returns.
    const std::array<QString, 4> flagKeys { QStringLiteral("out_of_range"),
                                            QStringLiteral("data_not_valid"),
                                            QStringLiteral("checksum_error"),
                                            QStringLiteral("adc_error") };
    const std::array<StatusFlagView, 4> flags = StatusFlags();
    for (std::size_t i = 0; i < flags.size(); ++i) {
        lines << flags[i].label + QStringLiteral(": ")
                + (flags[i].set ? QStringLiteral("да") : QStringLiteral("нет"));
        object.insert(flagKeys[i], flags[i].set);
    }
    // The text form lists the same addresses as the JSON array, space-separated, or "нет" when no
    // bit is set.
    QStringList slaves;
    for (const QJsonValue &slave : slaveList(m.slaveStatus))
        slaves << QString::number(slave.toInt());
    lines << QStringLiteral("Состояние HART-модема: %1").arg(modem)
          << QStringLiteral("Состояние подчиненных устройств: %1 (%2)")
                 .arg(HexWord(m.slaveStatus),
                      slaves.isEmpty() ? QStringLiteral("нет") : slaves.join(u' '));
    // The human lines and the JSON object are handed over together; the Report decides which one
    // is printed.
    report.result(lines, object);
    return ExitCode::Success;
}

// Reads ModuleImage, so it reports whatever the last read or write left there; the mode texts
// follow modeText's clamping.
QJsonObject paramsObject()
{
    const TModuleImage &m = ModuleImage;
    return {
        { QStringLiteral("integration_ms"), m.integrationTime },
        { QStringLiteral("input_mode"), m.inputMode },
        { QStringLiteral("input_mode_text"), modeText(InputModeTexts, m.inputMode) },
        { QStringLiteral("output_mode"), m.outputMode },
        { QStringLiteral("output_mode_text"), modeText(OutputModeTexts, m.outputMode) },
    };
}

QStringList paramsLines()
{
    const TModuleImage &m = ModuleImage;
    return {
        QStringLiteral("Режим входа: %1").arg(modeText(InputModeTexts, m.inputMode)),
        QStringLiteral("Режим выхода: %1").arg(modeText(OutputModeTexts, m.outputMode)),
        QStringLiteral("Время интегрирования: %1 мс").arg(m.integrationTime),
    };
}

// The item of a mode option, -1 when it is not given (the window's "not set" check then speaks).
int modeItem(const Invocation &invocation, const QString &option, const QStringList &names)
{
    // The value is lowercased before it is looked up, so "--output OFF" gives 2 and "--input 4-20"
    // gives 1; an unknown value is a usage error that lists the accepted names.
    const auto value = invocation.commandOptions.constFind(option);
    if (value == invocation.commandOptions.cend())
        return -1;
    const qsizetype item = names.indexOf(value->toLower());
    if (item < 0)
        throw UsageError(QStringLiteral("--%1: ожидается %2, получено «%3»")
                             .arg(option, names.join(u'|'), *value));
    return int(item);
}

ExitCode params(const Invocation &invocation, const Report &report, const Connect &connect)
{
    // "params set" writes and restarts the module; plain "params" only reads.
    if (invocation.words.size() >= 2 && invocation.words[1] == u"set") {
        // Exactly two words: the values come only as options, never as positional words.
        expectWords(invocation, 2, 2);
        CheckCommandOptions(
            invocation,
            { QStringLiteral("integration"), QStringLiteral("input"), QStringLiteral("output") });
        // Each mode is -1 when its option is absent; CheckOperatingParams receives the -1 and
        // decides what a missing value means.
        const int input = modeItem(invocation, QStringLiteral("input"),
                                   { QStringLiteral("0-20"), QStringLiteral("4-20") });
        const int output
            = modeItem(invocation, QStringLiteral("output"),
                       { QStringLiteral("0-20"), QStringLiteral("4-20"), QStringLiteral("off") });
        // The window's checks come before any transaction, so a refused value never needs a
        // port; WriteCheckedOperatingParams repeats them harmlessly.
        CheckOperatingParams(input, output,
                             invocation.commandOptions.value(QStringLiteral("integration")));
        // The port is opened only after every check has passed.
        connect(true);
        // A failure of the write or of the restart gets the same prefix and is rethrown as the
        // same object, so the caller still sees an ECommError.
        try {
            WriteCheckedOperatingParams(
                input, output, invocation.commandOptions.value(QStringLiteral("integration")));
            RestartModule();
        } catch (ECommError &error) {
            error.prependMessage(WriteOperatingParamsFailed);
            throw;
        }
        // Built from ModuleImage after the write; "restarted" is always true here because a failed
        // restart has already thrown.
        QJsonObject object = paramsObject();
        object.insert(QStringLiteral("restarted"), true);
        report.result(paramsLines() << QStringLiteral("Записано, модуль перезапущен."), object);
        return ExitCode::Success;
    }
    // The read form takes no options and no further words.
    expectWords(invocation, 1, 1);
    CheckCommandOptions(invocation, {});
    connect(true);
    try {
        ReadOperatingParams();
    } catch (ECommError &error) {
        error.prependMessage(ReadOperatingParamsFailed);
        throw;
    }
    report.result(paramsLines(), paramsObject());
    return ExitCode::Success;
}

ExitCode service(const Invocation &invocation, const Report &report, const Connect &connect)
{
    expectWords(invocation, 1, 1);
    CheckCommandOptions(invocation, {});
    connect(true);
    // Fills the ModuleImage fields read below; a failure here propagates without a prefix, unlike
    // the params read.
    ReadServiceParams();
    const TModuleImage &m = ModuleImage;
    // The parity is narrowed to quint8 before it is named.
    const QString parity = ParityName(quint8(m.modbusParity));
    const QString registration = RegistrationText({ m.numberLetter, m.moduleNumber });
    // An absent date becomes an empty text line and a JSON null; the notes after the result then
    // say which date was not valid.
    const auto dateText = [](const std::optional<QDate> &date) {
        return date ? ModuleDateText(*date) : QString();
    };
    const auto dateValue = [&](const std::optional<QDate> &date) {
        return date ? QJsonValue(dateText(date)) : QJsonValue();
    };
    // In the JSON, "letter" is the character only for codes 65 to 90, the ASCII capitals A to Z,
    // and null otherwise; "baud" is widened to qint64 before it is stored.
    report.result(
        {
            QStringLiteral("Адрес: %1").arg(m.modbusAddress),
            QStringLiteral("Скорость: %1").arg(m.modbusBaud),
            QStringLiteral("Паритет: %1").arg(parity),
            QStringLiteral("Тип модуля: %1").arg(m.typeText),
            QStringLiteral("Регистрационный номер: %1").arg(registration),
            QStringLiteral("Версия ПО: %1").arg(m.versionText),
            QStringLiteral("Дата изготовления: %1").arg(dateText(m.manufactureDate)),
            QStringLiteral("Дата калибровки: %1").arg(dateText(m.calibrationDate)),
        },
        {
            { QStringLiteral("address"), m.modbusAddress },
            { QStringLiteral("baud"), qint64(m.modbusBaud) },
            { QStringLiteral("parity"), m.modbusParity },
            { QStringLiteral("parity_text"), parity },
            { QStringLiteral("type_code"), m.typeCode },
            { QStringLiteral("type_text"), m.typeText },
            { QStringLiteral("registration"), registration },
            { QStringLiteral("letter"),
              m.numberLetter > 64 && m.numberLetter <= 90
                  ? QJsonValue(QString(QChar(m.numberLetter)))
                  : QJsonValue() },
            { QStringLiteral("number"), m.moduleNumber },
            { QStringLiteral("version"), m.versionText },
            { QStringLiteral("manufacture_date"), dateValue(m.manufactureDate) },
            { QStringLiteral("calibration_date"), dateValue(m.calibrationDate) },
        });
    // What the service dialog says about a date word that names no date.
    if (!m.manufactureDate)
        report.note(QStringLiteral("Некорректная дата изготовления!"));
    // Each note is issued only when its date is absent, after the result itself.
    if (!m.calibrationDate)
        report.note(
            QStringLiteral("Некорректная дата калибровки!\nВозможно модуль не откалиброван!"));
    return ExitCode::Success;
}

// Text that does not parse, a negative value or a value above max all throw a plain Exception
// carrying the window's message, not a UsageError.
qint32 hartNumber(const QString &text, qint32 max, const QString &message)
{
    const std::optional<qint32> value = IntParse(text);
    if (!value || *value < 0 || *value > max)
        throw Exception(message);
    return *value;
}

// Waits until the modem reports ready: it is busy from the trigger until the reply is in, and
// may poll its slaves before it is ready again. A modem that reports an error is not waited for.
void waitForModem(HartExchange &exchange)
{
    // The sleep comes before each read, so the first state is read 50 ms after the trigger.
    for (unsigned waited = 0; waited < ModemWaitMs; waited += ModemPollMs) {
        platform::Sleep(ModemPollMs);
        // Each raw state is kept in ModuleImage and also passed to the exchange before it is
        // masked.
        ModuleImage.modemState = ReadRegister(RegModemState);
        exchange.ModemStateRead(ModuleImage.modemState);
        const quint16 state = ModuleImage.modemState & ModemStateMask;
        if (state == ModemReady)
            return;
        // Any state other than ready, busy or polling ends the wait at once with a ModuleError
        // naming that state.
        if (state != ModemBusy && state != ModemPolling)
            throw ModuleError(QStringLiteral("Состояние HART-модема: %1 Ответ не считан")
                                  .arg(ModemStateTexts[state]));
    }
    throw ModuleError(QStringLiteral("HART-модем занят дольше %1 с").arg(ModemWaitMs / 1000));
}

ExitCode hart(const Invocation &invocation, const Report &report, const Connect &connect)
{
    // Any number of bytes: more than 25 gets the window's message, not a usage error.
    expectWords(invocation, 3, std::numeric_limits<qsizetype>::max());
    CheckCommandOptions(invocation, {});
    TModuleImage &m = ModuleImage;
    // The window's checks in its order: address, command, byte count, then each byte.
    m.slaveAddress = quint16(hartNumber(invocation.words[1], 15,
                                        QStringLiteral("Значение адреса подчиненного устройства "
                                                       "должно составлять от 0 до 15!")));
    m.commandNumber = quint16(
        hartNumber(invocation.words[2], 255,
                   QStringLiteral("Значение номера команды должно составлять от 0 до 255!")));
    const QStringList bytes = invocation.words.mid(3);
    // The count is checked before any byte is parsed, so 26 valid bytes report the count and not a
    // byte.
    if (bytes.size() > HartDataBytesMax)
        throw Exception(QStringLiteral("Количество байт данных должно составлять от 0 до 25!"));
    m.txCount = quint16(bytes.size());
    QJsonArray sent;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        m.txBytes[std::size_t(i)] = quint8(
            hartNumber(bytes[i], 255, QStringLiteral("Значение должно составлять от 0 до 255!")));
        sent.append(m.txBytes[std::size_t(i)]);
    }

    connect(true);
    // The order is required: send the request, wait until the modem is ready, and only then read
    // the reply.
    HartExchange exchange;
    exchange.Send();
    waitForModem(exchange);
    // Communication errors pass through unchanged; any other Exception from the read becomes a
    // ModuleError with the same message.
    try {
        ReadHartResponse();
    } catch (const ECommError &) {
        throw;
    } catch (const Exception &error) {
        throw ModuleError(error.message());
    }

    // Only the first rxCount bytes of rxBytes form the reply; the rest of the buffer is ignored.
    const std::span<const quint8> data = std::span(m.rxBytes).first(m.rxCount);
    const QString decoded = exchange.Decoded(exchange.ReplyIn(), data, m.rxStatus);
    QStringList hexBytes;
    QJsonArray received;
    for (const quint8 byte : data) {
        // Each byte becomes two uppercase hex digits, e.g. 10 gives "0A".
        hexBytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        received.append(byte);
    }
    // The data line is trimmed so that an empty reply leaves no trailing space after the colon.
    report.result(
        {
            QStringLiteral("Статус принятых данных: %1 (%2)")
                .arg(m.rxStatus)
                .arg(HexWord(m.rxStatus)),
            (QStringLiteral("Принятые данные (%1 байт):").arg(m.rxCount) + u' '
             + hexBytes.join(u' '))
                .trimmed(),
            QStringLiteral("Расшифровка: %1").arg(decoded),
        },
        {
            { QStringLiteral("slave"), m.slaveAddress },
            { QStringLiteral("command"), m.commandNumber },
            { QStringLiteral("sent"), sent },
            { QStringLiteral("status"), m.rxStatus },
            { QStringLiteral("count"), m.rxCount },
            { QStringLiteral("data"), received },
            { QStringLiteral("decoded"), decoded },
        });
    // The reply is shown in any case; a script learns from the exit status whether the slave
    // carried the command out.
    switch (ClassifyHartStatus(m.rxStatus)) {
    case HartOutcome::Success:
    case HartOutcome::Warning: {
        // A success or warning still fails when the reply is shorter than the command needs.
        // Example: 20 bytes where 24 are needed returns ModuleRefusal. A command with no known
        // length always passes.
        const std::optional<std::size_t> needed = HartReplyBytesNeeded(quint8(m.commandNumber));
        if (!needed || data.size() >= *needed)
            return ExitCode::Success;
        return report.error(ExitCode::ModuleRefusal,
                            QStringLiteral("Ответ HART-устройства неполон: %1 байт, команде %2 "
                                           "нужно %3.")
                                .arg(data.size())
                                .arg(m.commandNumber)
                                .arg(*needed));
    }
    case HartOutcome::NoAnswer:
        return report.error(ExitCode::ModuleRefusal,
                            QStringLiteral("HART-устройство не ответило (статус 65535)."));
    case HartOutcome::CommunicationError:
        return report.error(ExitCode::ModuleRefusal,
                            QStringLiteral("HART-устройство не приняло запрос, ошибка связи: %1.")
                                .arg(HartCommunicationErrorText(quint8(m.rxStatus))));
    // Falls through to the error report after the switch.
    case HartOutcome::Error:
        break;
    }
    // Reached only for HartOutcome::Error; the response code text depends on both the status byte
    // and the command number.
    return report.error(
        ExitCode::ModuleRefusal,
        QStringLiteral("HART-устройство не выполнило команду: %1.")
            .arg(HartResponseCodeText(quint8(m.rxStatus), quint8(m.commandNumber))));
}

// Without --stations every address from 1 to 247 is scanned. "10-20" gives {10, 20}; a single "5"
// splits into one part, so first and last are both 5. The last end is parsed with first as its
// minimum, so "20-10" is refused. "1-2-3" is a usage error.
std::pair<quint8, quint8> stationRange(const Invocation &invocation)
{
    const auto given = invocation.commandOptions.constFind(QStringLiteral("stations"));
    if (given == invocation.commandOptions.cend())
        return { 1, 247 };
    const QStringList ends = given->split(u'-');
    if (ends.size() > 2)
        throw UsageError(
            QStringLiteral("--stations: ожидается ПЕРВЫЙ-ПОСЛЕДНИЙ, получено «%1»").arg(*given));
    const auto first = quint8(ParseNumber(QStringLiteral("--stations"), ends.first(), 1, 247));
    const auto last = quint8(ParseNumber(QStringLiteral("--stations"), ends.last(), first, 247));
    return { first, last };
}

ExitCode scan(const Invocation &invocation, const Report &report, const Connect &connect)
{
    expectWords(invocation, 1, 1);
    CheckCommandOptions(invocation, { QStringLiteral("all"), QStringLiteral("stations") });
    ScanRequest request;
    request.portName = ModbusParams.PortName;
    // --all tries every setting AllScanSettings lists; otherwise only the configured baud and
    // parity are tried.
    request.settings = invocation.commandOptions.contains(QStringLiteral("all"))
        ? AllScanSettings()
        : std::vector<ScanSetting> { { ModbusParams.Baud, ModbusParams.Parity } };
    std::tie(request.firstStation, request.lastStation) = stationRange(invocation);
    // The scan opens the port at every setting it tries, and the port in force afterwards.
    connect(false);
    // A person at a terminal sees where the scan is; a script reading stderr gets only errors.
    const bool showProgress = platform::IsTerminal(stderr);
    // Held for the whole scan. The callback checks it on each progress step, and returning false
    // stops the scan, which then reports cancelled.
    const StopSignals stop;
    // The progress line is rewritten in place with a carriage return and an erase-line sequence;
    // done + 1 makes the count start at one.
    const ScanResult result = ScanBus(request, [showProgress](const ScanProgress &progress) {
        if (StopSignals::requested())
            return false;
        if (showProgress)
            std::fprintf(stderr, "\r\033[K%s",
                         QStringLiteral("%1 бод %2, адрес %3 (%4 из %5), найдено: %6")
                             .arg(progress.setting.baud)
                             .arg(ParityName(progress.setting.parity))
                             .arg(progress.station)
                             .arg(progress.done + 1)
                             .arg(progress.total)
                             .arg(progress.found)
                             .toUtf8()
                             .constData());
        return true;
    });
    // Clears the last progress line so that the result starts on a clean line.
    if (showProgress)
        std::fputs("\r\033[K", stderr);
    // Only when no setting could open the port; if some did, the results from those settings are
    // reported.
    if (result.unopened.size() == request.settings.size())
        throw ECommError(QStringLiteral("Невозможно открыть ") + request.portName);

    QStringList lines;
    QJsonArray modules;
    for (const FoundModule &found : result.modules) {
        QJsonObject module {
            { QStringLiteral("station"), found.station },
            { QStringLiteral("baud"), found.setting.baud },
            { QStringLiteral("parity"), found.setting.parity },
            { QStringLiteral("parity_text"), ParityName(found.setting.parity) },
        };
        QString line = QStringLiteral("Адрес %1, %2 бод %3: ")
                           .arg(found.station)
                           .arg(found.setting.baud)
                           .arg(ParityName(found.setting.parity));
        // A nonzero exception code means the station answered with a Modbus exception; its text
        // replaces the type and registration.
        if (found.exceptionCode != 0) {
            const QString refusal = CommErrorText(found.exceptionCode);
            module.insert(QStringLiteral("exception_code"), found.exceptionCode);
            module.insert(QStringLiteral("exception_text"), refusal);
            line += refusal;
        } else {
            const QString type = TypeText(found.typeCode);
            module.insert(QStringLiteral("type_code"), found.typeCode);
            module.insert(QStringLiteral("type_text"), type);
            line += type;
            if (found.registration) {
                const QString registration = RegistrationText(*found.registration);
                module.insert(QStringLiteral("registration"), registration);
                line += QStringLiteral(", номер ") + registration;
            }
            // When present, the module's own station, baud and parity are added to both the line
            // and the JSON.
            if (found.own) {
                module.insert(QStringLiteral("own"),
                              QJsonObject { { QStringLiteral("station"), found.own->station },
                                            { QStringLiteral("baud"), found.own->baud },
                                            { QStringLiteral("parity"), found.own->parity } });
                line += QStringLiteral(", свои настройки: адрес %1, %2 бод %3")
                            .arg(found.own->station)
                            .arg(found.own->baud)
                            .arg(ParityName(quint8(found.own->parity)));
            }
        }
        lines << line;
        modules.append(module);
    }
    // An empty result still prints a line, while the JSON keeps an empty "modules" array.
    if (lines.isEmpty())
        lines << QStringLiteral("Модули не найдены.");
    if (result.cancelled)
        lines << QStringLiteral("Поиск прерван.");
    report.result(lines,
                  { { QStringLiteral("modules"), modules },
                    { QStringLiteral("interrupted"), result.cancelled } });
    // An interrupted scan exits with Interrupted even when modules were found; the partial list is
    // still reported.
    return result.cancelled ? ExitCode::Interrupted : ExitCode::Success;
}
} // namespace

// Dispatches on the first word. With no words at all, value(0) gives an empty string and the usage
// error says no command was given.
ExitCode RunCommand(const Invocation &invocation, const Report &report, const Connect &connect)
{
    const QString command = invocation.words.value(0);
    if (command == u"status")
        return status(invocation, report, connect);
    if (command == u"params")
        return params(invocation, report, connect);
    if (command == u"service")
        return service(invocation, report, connect);
    if (command == u"hart")
        return hart(invocation, report, connect);
    if (command == u"scan")
        return scan(invocation, report, connect);
    if (command == u"watch")
        return Watch(invocation, report, connect);
    if (command == u"config")
        return ConfigCommand(invocation, report, connect);
    throw UsageError(command.isEmpty()
                         ? QStringLiteral("Не задана команда; см. --help")
                         : QStringLiteral("Неизвестная команда «%1»; см. --help").arg(command));
}
