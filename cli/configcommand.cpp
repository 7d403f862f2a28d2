// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/configcommand.h"

#include "cli/failure.h"
#include "cli/options.h"
#include "cli/report.h"
#include "config/configapply.h"
#include "config/configfile.h"
#include "platform/clock.h"
#include "platform/terminal.h"
#include "platform/versioninfo.h"
#include "service/passwordtables.h"

#include <QJsonArray>

namespace {

// Any Exception from LoadConfigFile becomes a FileError, so ReportCurrentException reports it with
// ExitCode::Failure. A plain Exception would instead be caught by the last Exception handler and
// exit with BadArguments.
ModuleConfig LoadFile(const QString &path)
{
    try {
        return LoadConfigFile(path);
    } catch (const Exception &error) {
        throw FileError(error.message());
    }
}

// Both diff and apply describe a field through this object, so their JSON uses the same four keys.
// The module and file values go out as the text already formatted in the FieldChange.
QJsonObject ChangeJson(const FieldChange &change)
{
    return { { QStringLiteral("field"), change.key },
             { QStringLiteral("label"), change.label },
             { QStringLiteral("module"), change.moduleText },
             { QStringLiteral("file"), change.fileText } };
}

// Splits on commas and drops empty pieces. Each word must equal the first member of some pair in
// names. The set removes duplicates, so "op,,hart,op" gives {Operating, Hart}. An unknown word
// raises UsageError naming it. Text that is empty or holds only commas leaves the set empty and
// raises UsageError too.
template<typename Value, typename Names>
std::set<Value> ParseList(const QString &option, const QString &text, const Names &names)
{
    std::set<Value> chosen;
    for (const QString &word : text.split(u',', Qt::SkipEmptyParts)) {
        const auto found = std::find_if(std::begin(names), std::end(names),
                                        [&word](const auto &name) { return word == name.first; });
        if (found == std::end(names))
            throw UsageError(QStringLiteral("--%1: неизвестное значение «%2»").arg(option, word));
        chosen.insert(found->second);
    }
    if (chosen.empty())
        throw UsageError(QStringLiteral("--%1: не задано значение").arg(option));
    return chosen;
}

// The passport password, from the environment or typed at the terminal; never an argument.
void CheckServicePassword()
{
    // The environment variable wins whenever it is set, even to an empty value. The terminal is
    // asked only when it is unset. When the prompt yields no value, the error names the variable
    // as the other way to give the password.
    std::optional<QString> password;
    if (qEnvironmentVariableIsSet(ServicePasswordVariable))
        password = qEnvironmentVariable(ServicePasswordVariable);
    else
        password = platform::ReadHiddenLine(QStringLiteral("Пароль: "));
    if (!password)
        throw UsageError(QStringLiteral("Для служебных параметров и паспорта нужен пароль: "
                                        "введите его в терминале или задайте %1")
                             .arg(QLatin1String(ServicePasswordVariable)));
    // The length check and the table check give the same message. For example, a variable set to
    // an empty string fails on its length of 0.
    if (password->size() != 5
        || !MatchesPasswordTable(*password, InstalledPasswordTables().passport))
        throw UsageError(QStringLiteral("Неправильный пароль!"));
}

// Opens the port before reading the module. The saved file is stamped with this tool's version,
// which is empty when there is no version resource, and with the current time. A write failure
// becomes FileError, which exits with Failure.
ExitCode save(const QString &path, const Report &report, const Connect &connect)
{
    connect(true);
    ModuleConfig config = ReadModuleConfig();
    config.tool = platform::VersionString(QStringLiteral("FileVersion")).value_or(QString());
    config.saved = platform::Now();
    try {
        SaveConfigFile(path, config);
    } catch (const Exception &error) {
        throw FileError(error.message());
    }
    report.result(
        { QStringLiteral("Конфигурация модуля сохранена в файл %1").arg(path) },
        { { QStringLiteral("file"), path }, { QStringLiteral("config"), ConfigToJson(config) } });
    return ExitCode::Success;
}

ExitCode diff(const QString &path, const Report &report, const Connect &connect)
{
    // The file is loaded before connect, so a missing or unreadable file fails without binding the
    // library or opening the port.
    const ModuleConfig file = LoadFile(path);
    connect(true);
    QStringList lines;
    QJsonArray differences;
    // CompareConfigs returns changes that may or may not differ, and only those that differ are
    // listed. The JSON field "equal" is true exactly when none were found.
    for (const FieldChange &change : CompareConfigs(ReadModuleConfig(), file)) {
        if (!change.differs())
            continue;
        lines << QStringLiteral("%1: в модуле %2, в файле %3")
                     .arg(change.label, change.moduleText, change.fileText);
        differences.append(ChangeJson(change));
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Файл и модуль совпадают.");
    report.result(lines,
                  { { QStringLiteral("file"), path },
                    { QStringLiteral("equal"), differences.isEmpty() },
                    { QStringLiteral("differences"), differences } });
    return ExitCode::Success;
}

ExitCode apply(const Invocation &invocation, const QString &path, const Report &report,
               const Connect &connect)
{
    // The names --only accepts. Without --only, all three groups are applied.
    const std::pair<QString, ConfigGroup> groups[]
        = { { QStringLiteral("op"), ConfigGroup::Operating },
            { QStringLiteral("hart"), ConfigGroup::Hart },
            { QStringLiteral("service"), ConfigGroup::Service } };
    // The names --identity accepts. Without that option, plan.identity stays empty.
    const std::pair<QString, IdentityField> identity[] = {
        { QStringLiteral("number"), IdentityField::Number },
        { QStringLiteral("manufacture-date"), IdentityField::ManufactureDate },
        { QStringLiteral("calibration-date"), IdentityField::CalibrationDate },
    };
    ApplyPlan plan;
    plan.groups = ParseList<ConfigGroup>(
        QStringLiteral("only"),
        invocation.commandOptions.value(QStringLiteral("only"), QStringLiteral("op,hart,service")),
        groups);
    if (invocation.commandOptions.contains(QStringLiteral("identity")))
        plan.identity = ParseList<IdentityField>(
            QStringLiteral("identity"), invocation.commandOptions.value(QStringLiteral("identity")),
            identity);
    const ModuleConfig file = LoadFile(path);
    // The password is needed for the service group, the number or the manufacture date. The
    // operating or HART groups and the calibration date alone need none. It is checked after the
    // file loads and before connect, so a wrong password never touches the link.
    if (plan.groups.contains(ConfigGroup::Service) || plan.identity.contains(IdentityField::Number)
        || plan.identity.contains(IdentityField::ManufactureDate))
        CheckServicePassword();
    connect(true);
    const ApplyReport applied = ApplyConfig(file, plan);
    QStringList lines;
    QJsonArray fields;
    // Every field goes into the JSON. A text line appears only for a field that was written, or
    // one whose read-back did not match, so fields that were already equal and verified stay
    // silent.
    for (const AppliedField &field : applied.fields) {
        QJsonObject object = ChangeJson(field.change);
        object.insert(QStringLiteral("written"), field.written);
        object.insert(QStringLiteral("read_back"), field.readBack);
        object.insert(QStringLiteral("verified"), field.verified());
        fields.append(object);
        if (field.written || !field.verified())
            lines << QStringLiteral("%1: %2 → %3, считано %4%5")
                         .arg(field.change.label, field.change.moduleText, field.change.fileText,
                              field.readBack,
                              field.verified() ? QString() : QStringLiteral(" — НЕ СОВПАДАЕТ"));
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Записывать нечего: выбранные значения в модуле уже такие же.");
    if (applied.linkSettingsChanged)
        lines << QStringLiteral("Новые настройки связи модуль примет после перезапуска.");
    report.result(lines,
                  { { QStringLiteral("file"), path },
                    { QStringLiteral("verified"), applied.allVerified() },
                    { QStringLiteral("link_settings_changed"), applied.linkSettingsChanged },
                    { QStringLiteral("fields"), fields } });
    // The report is printed first; then a single field that failed verification turns the exit
    // status into ModuleRefusal.
    return applied.allVerified() ? ExitCode::Success : ExitCode::ModuleRefusal;
}

} // namespace

ExitCode ConfigCommand(const Invocation &invocation, const Report &report, const Connect &connect)
{
    // value(1) gives an empty string when there is no second word. Exactly three words are
    // required: the command, save, diff or apply, and the file name.
    const QString action = invocation.words.value(1);
    if (invocation.words.size() != 3
        || (action != u"save" && action != u"diff" && action != u"apply"))
        throw UsageError(QStringLiteral("Команда «config»: ожидается save, diff или apply и имя "
                                        "файла; см. --help"));
    const QString path = invocation.words[2];
    if (action == u"apply") {
        // Only apply accepts --only and --identity. Save and diff accept no command options.
        CheckCommandOptions(invocation, { QStringLiteral("only"), QStringLiteral("identity") });
        return apply(invocation, path, report, connect);
    }
    CheckCommandOptions(invocation, {});
    return action == u"save" ? save(path, report, connect) : diff(path, report, connect);
}
