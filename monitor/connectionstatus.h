// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

class TShape;

namespace Ui {
class TConnectionStatus;
}

// The connection indicator: a lamp and a text telling how the last access to the module
// ended, and the supervision's activity lamp beside them.
class TConnectionStatus : public QGroupBox
{
    Q_OBJECT
public:
    explicit TConnectionStatus(QWidget *parent = nullptr);
    ~TConnectionStatus() override;

    // Shows a link result code: 0 link present, 14 link absent, anything else a link error.
    // Repaints at once, because the caller usually goes on blocking in the next library call.
    void ShowLinkState(qint32 code);

    TShape *Shape1() const;

    // The last report was a success, or the supervision has declared the link back.
    bool linkUp = false;

private:
    Ui::TConnectionStatus *ui;
    qint32 lastLinkCode = 0;
    bool reported = false;
};
