// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/configwindow.h"

#include "ui_configmodule.h"

#include "common/guard.h"
#include "platform/messagebox.h"

#include <QHeaderView>

// Starts null.
TConfigModule *ConfigModule = nullptr;

namespace {

// Column indexes of sgFields, in the order of the texts built in showFields. ColReadBack stays
// hidden until a write.
enum Column { ColGroup, ColField, ColModule, ColFile, ColReadBack };

// Highlights a cell as bold on a light amber background; it is used for differing values and
// failed read-backs.
void Mark(QTableWidgetItem *item)
{
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setBackground(QColor(255, 236, 179));
}

} // namespace

TConfigModule::TConfigModule(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TConfigModule)
{
    ui->setupUi(this);
    ui->sgFields->verticalHeader()->hide();
    ui->sgFields->horizontalHeader()->setStretchLastSection(true);
    // Any change of choice rebuilds the table, because in Apply mode the rows are exactly the
    // plan's fields.
    for (QCheckBox *box : { ui->chbxOperating, ui->chbxHart, ui->chbxService, ui->chbxNumber,
                            ui->chbxManufactureDate, ui->chbxCalibrationDate })
        ConnectGuarded(box, &QCheckBox::toggled, this, &TConfigModule::showFields);
    ConnectGuarded(ui->btWrite, &QPushButton::clicked, this, &TConfigModule::btWriteClick);
    ConnectGuarded(ui->btClose, &QPushButton::clicked, this, &QDialog::accept);
}

TConfigModule::~TConfigModule()
{
    delete ui;
}

// Keeps copies of both configurations so the table can be rebuilt on every toggle. The gate is
// called only before a write that needs the service password.
void TConfigModule::setup(Mode newMode, const QString &path, const ModuleConfig &fromFile,
                          const ModuleConfig &fromModule, PasswordGate gate)
{
    mode = newMode;
    file = fromFile;
    module = fromModule;
    passwordGate = std::move(gate);
    const bool apply = mode == Mode::Apply;
    setWindowTitle(apply ? QStringLiteral("Записать конфигурацию в модуль")
                         : QStringLiteral("Сравнить с модулем"));
    QString origin = QStringLiteral("Файл: %1").arg(path);
    if (file.saved.isValid())
        origin += QStringLiteral("\nСохранён: %1")
                      .arg(file.saved.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    if (!file.tool.isEmpty())
        origin += QStringLiteral(", программа %1").arg(file.tool);
    ui->lbFile->setText(origin);
    // In Compare mode the choices and the write button are hidden, and showFields lists every
    // field.
    ui->gbGroups->setVisible(apply);
    ui->gbIdentity->setVisible(apply);
    ui->btWrite->setVisible(apply);
    // A new setup hides read-back results left over from an earlier write.
    ui->sgFields->setColumnHidden(ColReadBack, true);
    showFields();
}

ApplyPlan TConfigModule::plan() const
{
    ApplyPlan chosen;
    if (ui->chbxOperating->isChecked())
        chosen.groups.insert(ConfigGroup::Operating);
    if (ui->chbxHart->isChecked())
        chosen.groups.insert(ConfigGroup::Hart);
    if (ui->chbxService->isChecked())
        chosen.groups.insert(ConfigGroup::Service);
    if (ui->chbxNumber->isChecked())
        chosen.identity.insert(IdentityField::Number);
    if (ui->chbxManufactureDate->isChecked())
        chosen.identity.insert(IdentityField::ManufactureDate);
    if (ui->chbxCalibrationDate->isChecked())
        chosen.identity.insert(IdentityField::CalibrationDate);
    return chosen;
}

void TConfigModule::showFields()
{
    // In Apply mode only planned fields appear, so with no box checked the table is empty and the
    // write button disabled.
    const std::vector<FieldChange> changes
        = mode == Mode::Apply ? PlannedChanges(module, file, plan()) : CompareConfigs(module, file);
    ui->sgFields->setRowCount(int(changes.size()));
    bool anyDiffers = false;
    for (int row = 0; row < int(changes.size()); ++row) {
        const FieldChange &change = changes[row];
        // The fifth, empty text overwrites the read-back column, so old results vanish when the
        // plan changes.
        const QStringList texts { GroupLabel(change.group), change.label, change.moduleText,
                                  change.fileText, QString() };
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            // The group column is never marked; every other cell of a differing row is.
            if (change.differs() && column != ColGroup)
                Mark(item);
            // The table takes ownership of each new item.
            ui->sgFields->setItem(row, column, item);
        }
        anyDiffers = anyDiffers || change.differs();
    }
    ui->sgFields->resizeColumnsToContents();
    if (mode == Mode::Compare)
        ui->lbSummary->setText(anyDiffers ? QStringLiteral("Отличия выделены.")
                                          : QStringLiteral("Файл и модуль совпадают."));
    else
        ui->lbSummary->setText(anyDiffers
                                   ? QStringLiteral("Будут записаны выделенные значения.")
                                   : QStringLiteral("Выбранные значения в модуле уже такие же."));
    // Write is enabled only when at least one planned field differs.
    ui->btWrite->setEnabled(mode == Mode::Apply && anyDiffers);
}

void TConfigModule::btWriteClick()
{
    const ApplyPlan chosen = plan();
    // The same three choices that ApplyPlan's comment puts behind the service password.
    const bool needsPassword = chosen.groups.contains(ConfigGroup::Service)
        || chosen.identity.contains(IdentityField::Number)
        || chosen.identity.contains(IdentityField::ManufactureDate);
    // With no gate set, or a gate that returns false, nothing is asked and nothing is written.
    if (needsPassword && !(passwordGate && passwordGate()))
        return;
    QStringList lines;
    // The preview lists only differing fields, as "label: module → file". For example, a polling
    // period of 5 in the module and 10 in the file gives "Период поллинга, мин: 5 → 10".
    for (const FieldChange &change : PlannedChanges(module, file, chosen))
        if (change.differs())
            lines << QStringLiteral("%1: %2 → %3")
                         .arg(change.label, change.moduleText, change.fileText);
    // The restart note appears whenever Operating is checked, even though ApplyConfig restarts
    // only when those fields differ.
    if (chosen.groups.contains(ConfigGroup::Operating))
        lines << QStringLiteral("После записи параметров работы модуль будет перезапущен.");
    // No is the default button, so the write needs an explicit Yes.
    if (platform::ShowMessageBox({ this, lines.join(u'\n') + QStringLiteral("\nЗаписать?"),
                                   QStringLiteral("Запись в модуль"), platform::MsgIcon::Question,
                                   platform::MsgButtons::YesNo, platform::MsgResult::No })
        != platform::MsgResult::Yes)
        return;
    // If this throws, the table and the button stay as they were.
    const ApplyReport report = ApplyConfig(file, chosen);
    ui->sgFields->setColumnHidden(ColReadBack, false);
    // report.fields follows PlannedChanges for this same plan, the order showFields last used, so
    // row i receives field i.
    for (int row = 0; row < int(report.fields.size()); ++row) {
        const AppliedField &field = report.fields[row];
        auto *item = new QTableWidgetItem(
            field.readBack
            + (field.verified() ? QStringLiteral(" ✓") : QStringLiteral(" ✗ не совпадает")));
        if (!field.verified())
            Mark(item);
        ui->sgFields->setItem(row, ColReadBack, item);
    }
    ui->sgFields->resizeColumnsToContents();
    QString summary = report.allVerified()
        ? QStringLiteral("Записано и проверено чтением.")
        : QStringLiteral("Записано, но считанные значения отличаются от файла: они выделены.");
    if (report.linkSettingsChanged)
        summary += QStringLiteral(" Новые настройки связи модуль примет после перезапуска.");
    ui->lbSummary->setText(summary);
    // It stays off until a box is toggled; showFields then enables it again if the stored values
    // still differ.
    ui->btWrite->setEnabled(false);
    platform::ShowMessageBox(
        { this, summary, QString(),
          report.allVerified() ? platform::MsgIcon::Information : platform::MsgIcon::Warning });
}
