// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/parcom.h"

#include "app/portchange.h"
#include "app/serialports.h"
#include "common/exception.h"
#include "common/guard.h"
#include "common/intparse.h"
#include "common/keyfilter.h"
#include "link/modbusparams.h"
#include "link/networkport.h"
#include "platform/inputbox.h"

#include "ui_parcom.h"

#include <QAbstractItemView>
#include <QScrollBar>

#include <utility>

// Points at the dialog while it is shown modally.
TParCOM *ParCOM = nullptr;

namespace {
// A speed's position here is used as the speed box's index, so this order has to match the box's
// items.
const int speeds[] = { 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200 };

// The leading decimal digits of the address field; an empty field counts as 0. Anything above
// the valid range is only compared, so the value saturates instead of overflowing.
int leadingNumber(const QString &text)
{
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        // Capped at 1000, which is above the highest valid address: "99999" gives 1000 rather than
        // overflowing, and "12a" gives 12.
        value = qMin(value * 10 + (c.unicode() - u'0'), 1000);
    }
    return value;
}
} // namespace

TParCOM::TParCOM(QWidget *parent, ShowPortStateFn showPortState)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowCloseButtonHint)
    , ui(new Ui::TParCOM)
    , showPortState(std::move(showPortState))
{
    ui->setupUi(this);
    // The address field accepts digits only.
    ui->edAddress->installEventFilter(new DigitsOnlyFilter(ui->edAddress));
    ConnectGuarded(ui->btOk, &QPushButton::clicked, this, &TParCOM::btOkClick);
    ConnectGuarded(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(ui->btnSetByDefault, &QPushButton::clicked, this,
                   &TParCOM::btnSetByDefaultClick);
    ConnectGuarded(ui->btRefresh, &QPushButton::clicked, this, &TParCOM::btRefreshClick);
    ConnectGuarded(ui->btNetwork, &QPushButton::clicked, this, &TParCOM::btNetworkClick);
    ConnectGuarded(ui->cbPort, &QComboBox::currentIndexChanged, this, &TParCOM::portChanged);
    // The ranges are set before the values, so that values out of range are clamped into them.
    ui->seTimeout->setRange(MinTimeout, MaxTimeout);
    ui->seTries->setRange(MinTryCount, MaxTryCount);
    ui->seTimeout->setValue(ModbusParams.Timeout);
    ui->seTries->setValue(ModbusParams.TryCount);

    // Each item keeps its port name as data: a device's text carries its description too.
    comItems = ui->cbPort->count();
    for (int i = 0; i < comItems; ++i)
        ui->cbPort->setItemData(i, ui->cbPort->itemText(i));
    // A gateway is listed at start only when the port in force is a network name.
    if (IsNetworkPortName(ModbusParams.PortName))
        gateway = ModbusParams.PortName;
    fillPortList(ModbusParams.PortName);
    const auto speed = std::find(std::begin(speeds), std::end(speeds), ModbusParams.Baud);
    // A speed not in the table leaves nothing selected.
    ui->cbSpeed->setCurrentIndex(speed == std::end(speeds) ? -1 : int(speed - std::begin(speeds)));
    ui->cbParity->setCurrentIndex(ModbusParams.Parity < ui->cbParity->count() ? ModbusParams.Parity
                                                                              : -1);
    ui->edAddress->setText(QString::number(ModbusParams.Station));
    setFixedSize(sizeHint());
}

TParCOM::~TParCOM()
{
    delete ui;
}

void TParCOM::btOkClick()
{
    // An empty field or a leading non-digit gives 0, and anything from 248 up, a capped 1000
    // included, fails the upper bound.
    const int address = leadingNumber(ui->edAddress->text());
    if (address == 0 || address > 247) {
        // Focus goes to the faulty field before the exception leaves the handler.
        ui->edAddress->setFocus();
        throw Exception(QStringLiteral("Адрес должен быть от 1 до 247!"));
    }
    const QString port = selectedPort();
    const qint32 baud = StrToInt(ui->cbSpeed->currentText());
    if (ui->cbParity->currentIndex() < 0) {
        ui->cbParity->setFocus();
        throw Exception(QStringLiteral("Не выбрана четность!"));
    }
    const quint8 parity = quint8(ui->cbParity->currentIndex());
    const LinkTiming timing { quint16(ui->seTimeout->value()), quint16(ui->seTries->value()) };
    // The dialog closes only when the new setting opened; otherwise it stays open and the old port
    // has been re-opened.
    if (ChangePortSettings(port, baud, parity, quint8(address), showPortState, timing))
        accept();
}

void TParCOM::btnSetByDefaultClick()
{
    // Looked up by the port name kept as item data, so COM1 is found even when its text carries a
    // description; without COM1, nothing is selected.
    ui->cbPort->setCurrentIndex(ui->cbPort->findData(QStringLiteral("COM1")));
    ui->cbSpeed->setCurrentIndex(ui->cbSpeed->findText(QStringLiteral("19200")));
    ui->cbParity->setCurrentIndex(ui->cbParity->findText(QStringLiteral("Even")));
    ui->edAddress->setText(QStringLiteral("1"));
    ui->seTimeout->setValue(DefaultTimeout);
    ui->seTries->setValue(DefaultTryCount);
}

void TParCOM::btNetworkClick()
{
    const QString current = selectedPort();
    platform::InputBoxRequest request;
    request.owner = this;
    request.caption = QStringLiteral("Модуль за шлюзом");
    request.prompt = QStringLiteral("Шлюз: tcp:УЗЕЛ:ПОРТ (Modbus TCP) или rtu-tcp:УЗЕЛ:ПОРТ (RTU "
                                    "через TCP), например tcp:192.168.0.10:502");
    // The box opens with the network name in force, or with the bare "tcp:" prefix.
    request.text = IsNetworkPortName(current) ? current : QStringLiteral("tcp:");
    const QString typed = platform::InputBox(request).trimmed();
    // A prefill left unchanged that does not parse, such as the bare "tcp:", leaves without an
    // error.
    if (typed == request.text.trimmed() && !ParseNetworkPortName(typed))
        return;
    const auto parsed = ParseNetworkPortName(typed);
    if (!parsed)
        throw Exception(QStringLiteral("Неверное имя шлюза: «%1». Нужно tcp:УЗЕЛ:ПОРТ или "
                                       "rtu-tcp:УЗЕЛ:ПОРТ, порт от 1 до 65535, адрес IPv6 в "
                                       "квадратных скобках.")
                            .arg(typed));
    // The parsed name is written back in its own form and replaces any earlier gateway; the list
    // is then refilled with it selected.
    gateway = NetworkPortName(*parsed);
    fillPortList(gateway);
}

void TParCOM::portChanged()
{
    const bool serial = !IsNetworkPortName(selectedPort());
    ui->cbSpeed->setEnabled(serial);
    ui->cbParity->setEnabled(serial);
}

void TParCOM::btRefreshClick()
{
    // Refreshing keeps the selected port, or falls back to the port in force when none is
    // selected.
    fillPortList(ui->cbPort->currentIndex() >= 0 ? selectedPort() : ModbusParams.PortName);
}

void TParCOM::fillPortList(const QString &select)
{
    // The device and gateway items from the last fill are removed, so that refilling adds them
    // only once.
    while (ui->cbPort->count() > comItems)
        ui->cbPort->removeItem(comItems);
    for (const SerialPortEntry &port : AvailableSerialPorts()) {
        const QString text = port.description.isEmpty()
            ? port.name
            : port.name + QStringLiteral(" — ") + port.description;
        ui->cbPort->addItem(text, port.name);
        ui->cbPort->setItemData(ui->cbPort->count() - 1, text, Qt::ToolTipRole);
    }
    if (!gateway.isEmpty())
        ui->cbPort->addItem(gateway, gateway);
    // findData gives -1 for a name not in the list, which leaves nothing selected.
    ui->cbPort->setCurrentIndex(ui->cbPort->findData(select));
    // The closed list keeps its width; the open one shows long device names whole.
    QAbstractItemView *list = ui->cbPort->view();
    // Only the pop-up list is widened, to its widest item plus its frame and a scroll bar.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth()
                          + list->verticalScrollBar()->sizeHint().width());
}

QString TParCOM::selectedPort() const
{
    return ui->cbPort->currentData().toString();
}
