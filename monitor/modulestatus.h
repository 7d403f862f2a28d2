#pragma once

#include <QWidget>

namespace Ui {
class TModuleStatusPanel;
}

// The module's live values on the main window: the current in microamperes with the two data
// status flags, and the two module status flags. Shows the last successful read until the next.
class TModuleStatusPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TModuleStatusPanel(QWidget *parent = nullptr);
    ~TModuleStatusPanel() override;

    // Reads registers 1024..1026 and shows them. A failed read raises ECommError before
    // anything on the panel changes.
    void RefreshModuleStatus();

private:
    Ui::TModuleStatusPanel *ui;
};
