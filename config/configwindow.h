// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/configapply.h"
#include "config/moduleconfig.h"

#include <QDialog>

#include <functional>

namespace Ui {
class TConfigModule;
}

// A configuration file beside the module: "Сравнить с модулем" shows every field with the
// differences marked; "Записать конфигурацию в модуль" adds the choice of groups and identity
// fields, the preview of old → new, the write and what was read back.
class TConfigModule : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Compare, Apply };
    using PasswordGate = std::function<bool()>;

    explicit TConfigModule(QWidget *parent = nullptr);
    ~TConfigModule() override;

    void setup(Mode mode, const QString &path, const ModuleConfig &file, const ModuleConfig &module,
               PasswordGate gate);

private:
    ApplyPlan plan() const;
    void showFields();
    void btWriteClick();

    Ui::TConfigModule *ui;
    Mode mode = Mode::Compare;
    ModuleConfig file;
    ModuleConfig module;
    PasswordGate passwordGate;
};

extern TConfigModule *ConfigModule;
