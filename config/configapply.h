// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/moduleconfig.h"

#include <QString>

#include <set>
#include <vector>

// What to copy from a file into a module: whole groups, and identity fields one by one. The
// service group and the registration number and manufacture date are behind the service
// password: the caller asks it before it puts them in a plan.
struct ApplyPlan
{
    std::set<ConfigGroup> groups;
    std::set<IdentityField> identity;
};

// A field the plan covers, with the module's value and the file's.
struct FieldChange
{
    QString key;
    QString label;
    ConfigGroup group = ConfigGroup::Identity;
    QString moduleText;
    QString fileText;
    bool differs() const { return moduleText != fileText; }
};

// Every field of both, side by side, in the order of ConfigFields.
std::vector<FieldChange> CompareConfigs(const ModuleConfig &module, const ModuleConfig &file);

// The fields the plan would write, changed or not. Identity fields that are never written
// (type, versions) are left out even when asked for.
std::vector<FieldChange> PlannedChanges(const ModuleConfig &module, const ModuleConfig &file,
                                        const ApplyPlan &plan);

// What applying did: each planned field with the value read back after the writes.
struct AppliedField
{
    FieldChange change;
    bool written = false;
    QString readBack;
    bool verified() const { return readBack == change.fileText; }
};
struct ApplyReport
{
    std::vector<AppliedField> fields;
    bool allVerified() const;
    // The module takes new link settings only at its next restart.
    bool linkSettingsChanged = false;
};

// Reads the module, writes each group of the plan that differs (operating parameters with the
// restart the operating parameters window does, then HART modem parameters, the chosen identity
// fields, the module's link settings last, with no restart), reads it all back and compares.
// Raises ECommError; what was written before a failure stays written.
ApplyReport ApplyConfig(const ModuleConfig &file, const ApplyPlan &plan);
