// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configapply.h"

#include "link/hartio.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "link/servicecodes.h"
#include "link/serviceparams.h"

#include <algorithm>

namespace {

// Gives the key ConfigFields uses for each field. The last case breaks out to the return after the
// switch, so every path returns a key.
QString IdentityKey(IdentityField field)
{
    switch (field) {
    case IdentityField::Number:
        return QStringLiteral("identity.number");
    case IdentityField::ManufactureDate:
        return QStringLiteral("identity.manufactureDate");
    case IdentityField::CalibrationDate:
        break;
    }
    return QStringLiteral("identity.calibrationDate");
}

// A non-identity field is planned when its whole group is. An identity field is planned only when
// one of plan.identity maps to its key, so type, version and HART version never match.
bool Planned(const ApplyPlan &plan, const QString &key, ConfigGroup group)
{
    if (group != ConfigGroup::Identity)
        return plan.groups.contains(group);
    return std::ranges::any_of(plan.identity,
                               [&key](IdentityField field) { return IdentityKey(field) == key; });
}

// True when any field of the group has differing texts. A group whose fields all match is not
// written at all.
bool GroupDiffers(const std::vector<FieldChange> &changes, ConfigGroup group)
{
    return std::ranges::any_of(changes, [group](const FieldChange &change) {
        return change.group == group && change.differs();
    });
}

bool FieldDiffers(const std::vector<FieldChange> &changes, IdentityField field)
{
    return std::ranges::any_of(changes, [field](const FieldChange &change) {
        return change.key == IdentityKey(field) && change.differs();
    });
}

} // namespace

// Pairs fields by index. ConfigFields returns the same fixed list for any config, so index i holds
// the same key in both vectors.
std::vector<FieldChange> CompareConfigs(const ModuleConfig &module, const ModuleConfig &file)
{
    const std::vector<ConfigField> ours = ConfigFields(module);
    const std::vector<ConfigField> theirs = ConfigFields(file);
    std::vector<FieldChange> changes;
    for (std::size_t i = 0; i < ours.size(); ++i)
        changes.push_back(
            { ours[i].key, ours[i].label, ours[i].group, ours[i].text, theirs[i].text });
    return changes;
}

std::vector<FieldChange> PlannedChanges(const ModuleConfig &module, const ModuleConfig &file,
                                        const ApplyPlan &plan)
{
    std::vector<FieldChange> changes;
    for (const FieldChange &change : CompareConfigs(module, file))
        if (Planned(plan, change.key, change.group))
            changes.push_back(change);
    return changes;
}

bool ApplyReport::allVerified() const
{
    return std::ranges::all_of(fields, &AppliedField::verified);
}

ApplyReport ApplyConfig(const ModuleConfig &file, const ApplyPlan &plan)
{
    // The module's current values decide which groups differ and so which are written.
    const ModuleConfig before = ReadModuleConfig();
    const std::vector<FieldChange> changes = PlannedChanges(before, file, plan);
    // Each group's values are copied from the file into this shared image just before its write
    // call, which takes no arguments.
    TModuleImage &image = ModuleImage;
    std::set<QString> writtenKeys;
    // Marks as written every planned change whose key starts with the prefix. For an identity
    // field the prefix is the whole key.
    const auto written = [&](const QString &prefix) {
        for (const FieldChange &change : changes)
            if (change.key.startsWith(prefix))
                writtenKeys.insert(change.key);
    };
    ApplyReport report;

    if (plan.groups.contains(ConfigGroup::Operating)
        && GroupDiffers(changes, ConfigGroup::Operating)) {
        image.integrationTime = file.integrationTime;
        image.inputMode = file.inputMode;
        image.outputMode = file.outputMode;
        WriteOperatingParams();
        written(QStringLiteral("operating."));
        RestartModule();
    }
    if (plan.groups.contains(ConfigGroup::Hart) && GroupDiffers(changes, ConfigGroup::Hart)) {
        image.masterAddress = file.masterAddress;
        image.pollingPeriod = file.pollingPeriod;
        image.retryCount = file.retryCount;
        WriteHartParams();
        written(QStringLiteral("hart."));
    }
    if (plan.identity.contains(IdentityField::Number)
        && FieldDiffers(changes, IdentityField::Number)) {
        UnlockAndWriteRegister(RegRegistrationNumber,
                               EncodeNumberCode(file.numberLetter, file.moduleNumber));
        written(IdentityKey(IdentityField::Number));
    }
    // A file without a date has nothing to write: the module's date stays.
    if (plan.identity.contains(IdentityField::ManufactureDate) && file.manufactureDate
        && FieldDiffers(changes, IdentityField::ManufactureDate)) {
        UnlockAndWriteRegister(RegManufactureDate, EncodeModuleDate(*file.manufactureDate));
        written(IdentityKey(IdentityField::ManufactureDate));
    }
    if (plan.identity.contains(IdentityField::CalibrationDate) && file.calibrationDate
        && FieldDiffers(changes, IdentityField::CalibrationDate)) {
        WriteRegister(RegCalibrationDate, EncodeModuleDate(*file.calibrationDate));
        written(IdentityKey(IdentityField::CalibrationDate));
    }
    if (plan.groups.contains(ConfigGroup::Service) && GroupDiffers(changes, ConfigGroup::Service)) {
        image.modbusAddress = file.modbusAddress;
        image.modbusBaud = file.modbusBaud;
        image.modbusParity = file.modbusParity;
        WriteModuleLinkSettings();
        written(QStringLiteral("service."));
        // This only raises the flag; nothing here restarts the module after the link settings.
        report.linkSettingsChanged = true;
    }

    // The read-back goes through the same plan, so it yields the same keys in the same order as
    // changes; ConfigFields' order is fixed and Planned depends only on key, group and plan. That
    // lets after[i] pair with changes[i].
    const std::vector<FieldChange> after = PlannedChanges(ReadModuleConfig(), file, plan);
    for (std::size_t i = 0; i < changes.size(); ++i)
        report.fields.push_back(
            { changes[i], writtenKeys.contains(changes[i].key), after[i].moduleText });
    return report;
}
