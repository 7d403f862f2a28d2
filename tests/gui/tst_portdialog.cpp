// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "app/parcom.h"
#include "app/serialports.h"
#include "link/modbusparams.h"
#include "platform/inputbox.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// The port dialog against the in-process module, with the main window for the port line.
class TestPortDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addressOutOfRangeIsRefused_data();
    void addressOutOfRangeIsRefused();
    void acceptedAddressOpensAndSavesInOrder_data();
    void acceptedAddressOpensAndSavesInOrder();
    void failedOpenChangesNothing_data();
    void failedOpenChangesNothing();
    void defaultsThenCancelChangesNothing();
    void storedValuesWithoutItemLeaveNoSelection_data();
    void storedValuesWithoutItemLeaveNoSelection();
    void addressTakesDigitsOnly();
    void devicesFollowTheComPorts();
    void storedNameIsSelected_data();
    void storedNameIsSelected();
    void refreshFindsDevicesAgain();
    void systemDevicesInOrderThenStableNames();
    void gatewayByName_data();
    void gatewayByName();
    void linkTiming_data();
    void linkTiming();

private:
    // Looks up a dialog control by its object name; findChild gives null if no child of that name
    // and type exists, and the dialog must already be built.
    template<typename T> T *control(const char *name)
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    // The callback handed to each TParCOM, so that the port state the dialog reports ends up in
    // the main window's status line, where portLine() reads it back.
    ShowPortStateFn showPortState()
    {
        return [this](bool open) {
            window->ShowPortState(open);
        };
    }
    // Text of the window's "StatusPanel" label: the port line the tests compare, such as "Открыт
    // COM1  19200 бод Even Адрес 1".
    QString portLine() const
    {
        return window->findChild<QLabel *>(QStringLiteral("StatusPanel"))->text();
    }
    QList<sim::LinkCall> opens() const;
    QStringList portItems() const;

    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<TParCOM> dialog;
    // The serial devices present, as the port dialog finds them.
    QList<SerialPortEntry> devices;
};

// Builds the pieces every test shares, except the main window and the dialog. Each test builds
// those itself, after it has written its settings and its device list. The serial port lister is
// pointed at the `devices` member, so a test's device list is what the dialog sees when it is
// built or refreshed.
void TestPortDialog::init()
{
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    devices.clear();
    SetSerialPortLister([this] { return devices; });
}

// The dialog is released before the window it was built on, and the module fixture after both. The
// lister hook captures `this`, so it is reset last to leave no callback behind for the next test.
void TestPortDialog::cleanup()
{
    dialog.reset();
    window.reset();
    boxes.reset();
    module.reset();
    exe.reset();
    SetSerialPortLister({});
}

// Keeps only the InitComm calls from the link's log, in the order they were made, so index 0 is
// the first open the dialog asked for and index 1 any re-open after it.
QList<sim::LinkCall> TestPortDialog::opens() const
{
    QList<sim::LinkCall> result;
    for (const sim::LinkCall &call : module->link.calls()) {
        if (call.kind == sim::LinkCall::Kind::InitComm)
            result.append(call);
    }
    return result;
}

// All items of the port combo in order; the first six are always COM1 to COM6, and any serial
// devices follow them.
QStringList TestPortDialog::portItems() const
{
    const auto *port = dialog->findChild<QComboBox *>(QStringLiteral("cbPort"));
    QStringList items;
    for (int i = 0; i < port->count(); ++i)
        items.append(port->itemText(i));
    return items;
}

// 0 and 248 lie just outside the accepted 1 to 247; the empty text and 99999 test the cases with
// no number and with a number too large.
void TestPortDialog::addressOutOfRangeIsRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("0") << "0";
    QTest::newRow("248") << "248";
    QTest::newRow("empty") << "";
    QTest::newRow("huge") << "99999";
}

// The dialog is shown and activated so that the focus checks mean something. module->clear() drops
// the calls made while the window and dialog were built, so opens() sees only what OK caused.
// Focus is put on OK first: the test then proves that the refusal moves it back to the address
// field.
void TestPortDialog::addressOutOfRangeIsRefused()
{
    QFETCH(QString, address);
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    module->clear();

    control<QLineEdit>("edAddress")->setText(address);
    control<QPushButton>("btOk")->setFocus();
    QTest::mouseClick(control<QPushButton>("btOk"), Qt::LeftButton);

    QCOMPARE(boxes->texts(), QStringList { "Адрес должен быть от 1 до 247!" });
    QVERIFY(control<QLineEdit>("edAddress")->hasFocus());
    QVERIFY(dialog->isVisible());
    QVERIFY(opens().isEmpty());
    // A result of 0 here means the dialog was not closed by the refusal.
    QCOMPARE(dialog->result(), 0);
}

// Both ends of the range, 1 and 247, must be accepted.
void TestPortDialog::acceptedAddressOpensAndSavesInOrder_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("1") << "1";
    QTest::newRow("247") << "247";
}

void TestPortDialog::acceptedAddressOpensAndSavesInOrder()
{
    QFETCH(QString, address);
    // An unrelated section is written first; the expected file keeps it untouched ahead of the
    // [Port] and [Station] sections the dialog adds.
    exe->writeSettings("[Alpha]\nAlpha=B\n");
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    // The link's timeout is set to 100 first, so the single 500 in module->timeouts() proves that
    // the open applies its own timeout.
    module->link.setTout(100); // as while the supervision considers the link lost
    module->clear();

    // Index 2 is COM3, since the six COM items start at index 0. Parity index 1 is saved as
    // Parity=1 and shown as "Odd".
    control<QComboBox>("cbPort")->setCurrentIndex(2);
    control<QComboBox>("cbSpeed")->setCurrentText(QStringLiteral("57600"));
    control<QComboBox>("cbParity")->setCurrentIndex(1);
    control<QLineEdit>("edAddress")->setText(address);
    QTest::mouseClick(control<QPushButton>("btOk"), Qt::LeftButton);

    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(opens().size(), 1);
    QCOMPARE(opens()[0].port, std::string("COM3"));
    QCOMPARE(opens()[0].baud, 57600);
    QCOMPARE(opens()[0].parity, quint8(1));
    QCOMPARE(module->timeouts(), QList<int> { 500 });
    QCOMPARE(ModbusParams.Station, quint8(address.toInt()));
    QCOMPARE(portLine(), QStringLiteral("Открыт COM3  57600 бод Odd Адрес ") + address);
    QByteArrayList lines = exe->readSettings().split('\n');
    // The file ends with a newline, so splitting it leaves an empty last entry, which is dropped
    // before comparing.
    lines.removeAll(QByteArray());
    QCOMPARE(lines,
             (QByteArrayList { "[Alpha]", "Alpha=B", "[Port]", "Name=COM3", "Baud=57600",
                               "Parity=1", "[Station]", "Address=" + address.toLatin1() }));
}

void TestPortDialog::failedOpenChangesNothing_data()
{
    // The result the fixture returns when COM1 is opened again: 0 lets the re-open succeed, 20
    // makes it fail.
    QTest::addColumn<int>("oldPortResult");
    QTest::addColumn<QString>("lineAfter");
    // The library closed COM1 before failing on COM4; the tool goes back to COM1.
    QTest::newRow("old port re-opened") << 0 << "Открыт COM1  19200 бод Even Адрес 1";
    QTest::newRow("old port gone too") << 20 << "Закрыт COM1  19200 бод Even Адрес 1";
}

void TestPortDialog::failedOpenChangesNothing()
{
    QFETCH(int, oldPortResult);
    QFETCH(QString, lineAfter);
    exe->writeSettings("[Port]\nName=COM1\n");
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    // COM4 is made to fail with 2. COM1 then gets the row's result, so the fallback to the old
    // port is what varies.
    module->link.setInitCommResult("COM4", 2);
    module->link.setInitCommResult("COM1", oldPortResult);
    module->clear();
    // The window opened COM1 with the defaults when it was built; that is the state the failed
    // change must not disturb.
    QCOMPARE(portLine(), QStringLiteral("Открыт COM1  19200 бод Even Адрес 1"));

    control<QComboBox>("cbPort")->setCurrentText(QStringLiteral("COM4"));
    control<QLineEdit>("edAddress")->setText(QStringLiteral("9"));
    QTest::mouseClick(control<QPushButton>("btOk"), Qt::LeftButton);

    QCOMPARE(boxes->texts(), QStringList { "Невозможно открыть COM4" });
    QCOMPARE(boxes->shown[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(dialog->result(), 0);
    // Two opens: the failed COM4 and the return to COM1 with its stored 19200 and parity 2. A
    // timeout of 500 is set only when that re-open succeeds. The station stays 1 although 9 was
    // typed, and the file stays byte for byte as written.
    QCOMPARE(opens().size(), 2);
    QCOMPARE(opens()[1].port, std::string("COM1"));
    QCOMPARE(opens()[1].baud, 19200);
    QCOMPARE(opens()[1].parity, quint8(2));
    QCOMPARE(module->link.portOpen(), oldPortResult == 0);
    QCOMPARE(module->timeouts(), oldPortResult == 0 ? QList<int> { 500 } : QList<int> {});
    QCOMPARE(portLine(), lineAfter);
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM1"));
    QCOMPARE(ModbusParams.Station, quint8(1));
    QCOMPARE(exe->readSettings(), QByteArray("[Port]\nName=COM1\n"));
}

// The default button only fills the controls with COM1, 19200, Even and 1. Cancel then leaves the
// link without a single call, ModbusParams keep the stored COM5, 2400, 0 and 33, and the file is
// unchanged.
void TestPortDialog::defaultsThenCancelChangesNothing()
{
    exe->writeSettings("[Port]\nName=COM5\nBaud=2400\nParity=0\n[Station]\nAddress=33\n");
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    module->clear();

    QTest::mouseClick(control<QPushButton>("btnSetByDefault"), Qt::LeftButton);
    QCOMPARE(control<QComboBox>("cbPort")->currentText(), QStringLiteral("COM1"));
    QCOMPARE(control<QComboBox>("cbSpeed")->currentText(), QStringLiteral("19200"));
    QCOMPARE(control<QComboBox>("cbParity")->currentText(), QStringLiteral("Even"));
    QCOMPARE(control<QLineEdit>("edAddress")->text(), QStringLiteral("1"));
    QTest::mouseClick(control<QPushButton>("btCancel"), Qt::LeftButton);

    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(module->link.calls().empty());
    QCOMPARE(ModbusParams.PortName, QStringLiteral("COM5"));
    QCOMPARE(ModbusParams.Baud, 2400);
    QCOMPARE(ModbusParams.Parity, quint8(0));
    QCOMPARE(ModbusParams.Station, quint8(33));
    QCOMPARE(exe->readSettings(),
             QByteArray("[Port]\nName=COM5\nBaud=2400\nParity=0\n[Station]\nAddress=33\n"));
}

void TestPortDialog::storedValuesWithoutItemLeaveNoSelection_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("emptyCombo");
    // COM7 is not among COM1 to COM6, and com1 differs from COM1 only in case, so neither selects
    // an item. 14400 and parity 5 have no item either; OK then refuses with the given message.
    QTest::addColumn<QString>("message"); // empty: OK goes on to open the port
    QTest::newRow("COM7") << QByteArray("[Port]\nName=COM7\n") << "cbPort" << QString();
    QTest::newRow("com1") << QByteArray("[Port]\nName=com1\n") << "cbPort" << QString();
    QTest::newRow("14400") << QByteArray("[Port]\nBaud=14400\n") << "cbSpeed"
                           << "'' is not a valid integer value.";
    QTest::newRow("parity 5") << QByteArray("[Port]\nParity=5\n") << "cbParity"
                              << "Не выбрана четность!";
}

void TestPortDialog::storedValuesWithoutItemLeaveNoSelection()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, emptyCombo);
    QFETCH(QString, message);
    exe->writeSettings(settings);
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    module->clear();
    // Messages shown while the window and dialog were built are dropped, so texts() holds only
    // what OK produces.
    boxes->shown.clear();

    QCOMPARE(dialog->findChild<QComboBox *>(emptyCombo)->currentIndex(), -1);
    QTest::mouseClick(control<QPushButton>("btOk"), Qt::LeftButton);

    if (message.isEmpty()) {
        // No port item selected: the library is asked to open a port with an empty name.
        QCOMPARE(opens().size(), 1);
        QCOMPARE(opens()[0].port, std::string());
    } else {
        QCOMPARE(boxes->texts(), QStringList { message });
        QVERIFY(opens().isEmpty());
        QCOMPARE(dialog->result(), 0);
        QCOMPARE(exe->readSettings(), settings);
    }
}

// Only digits reach the address field: letters, the minus sign, the space and a key event that
// carries text but no key code are all dropped. Backspace still deletes, so "123" becomes "12".
void TestPortDialog::addressTakesDigitsOnly()
{
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    auto *address = control<QLineEdit>("edAddress");
    address->clear();
    QTest::keyClicks(address, QStringLiteral("1a-2 "));
    // Key code 0 with text only, so the field is reached through its text input alone.
    QKeyEvent cyrillic(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("з"));
    QApplication::sendEvent(address, &cyrillic);
    QTest::keyClicks(address, QStringLiteral("3"));
    QCOMPARE(address->text(), QStringLiteral("123"));
    QTest::keyClick(address, Qt::Key_Backspace);
    QCOMPARE(address->text(), QStringLiteral("12"));
}

// A stable by-id path whose description names the tty it stands for; it is the third device in the
// list.
const QString byId
    = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

// The three devices follow the six COM items in the lister's order. Each is shown as "path —
// description", or as the bare path when the description is empty.
void TestPortDialog::devicesFollowTheComPorts()
{
    devices = { { "/dev/ttyUSB0", "FT232R USB UART" },
                { "/dev/ttyS0", "" },
                { byId, "FT232R USB UART, /dev/ttyUSB0" } };
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    module->clear();

    QCOMPARE(portItems(),
             (QStringList { "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                            "/dev/ttyUSB0 — FT232R USB UART", "/dev/ttyS0",
                            byId + " — FT232R USB UART, /dev/ttyUSB0" }));
    // Index 8 is the third device: six COM items plus two devices before it.
    control<QComboBox>("cbPort")->setCurrentIndex(8);
    QTest::mouseClick(control<QPushButton>("btOk"), Qt::LeftButton);

    // The device's path is what is opened, kept and shown; its description is not.
    QVERIFY(boxes->shown.isEmpty());
    QCOMPARE(opens().size(), 1);
    QCOMPARE(QString::fromStdString(opens()[0].port), byId);
    QCOMPARE(ModbusParams.PortName, byId);
    QCOMPARE(portLine(), "Открыт " + byId + "  19200 бод Even Адрес 1");
    QCOMPARE(exe->readSettings(),
             "[Port]\nName=" + byId.toLatin1() + "\nBaud=19200\nParity=2\n[Station]\nAddress=1\n");
}

void TestPortDialog::storedNameIsSelected_data()
{
    // Matching a stored name to an item is exact and case-sensitive: /dev/ttyusb0 selects nothing
    // although /dev/ttyUSB0 is present.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected"); // the item's text; empty: none
    QTest::newRow("device path") << "/dev/ttyUSB0"
                                 << "/dev/ttyUSB0 — FT232R USB UART";
    QTest::newRow("COMn") << "COM2"
                          << "COM2";
    QTest::newRow("device not present") << "/dev/ttyUSB1"
                                        << "";
    QTest::newRow("path differs in case") << "/dev/ttyusb0"
                                          << "";
}

void TestPortDialog::storedNameIsSelected()
{
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    devices = { { "/dev/ttyUSB0", "FT232R USB UART" } };
    exe->writeSettings("[Port]\nName=" + stored.toLatin1() + "\n");
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    module->clear();

    QCOMPARE(control<QComboBox>("cbPort")->currentText(), selected);
    QTest::mouseClick(control<QPushButton>("btOk"), Qt::LeftButton);
    QCOMPARE(opens().size(), 1);
    // With an item selected the stored path is opened; with none, the empty name is.
    QCOMPARE(QString::fromStdString(opens()[0].port), selected.isEmpty() ? QString() : stored);
}

void TestPortDialog::refreshFindsDevicesAgain()
{
    exe->writeSettings("[Port]\nName=/dev/ttyUSB0\n");
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    module->clear();
    auto *port = control<QComboBox>("cbPort");
    auto *refresh = control<QPushButton>("btRefresh");
    QCOMPARE(refresh->text(), QStringLiteral("Обновить"));
    // At first no device is listed, so the stored /dev/ttyUSB0 has no item and nothing is
    // selected.
    QCOMPARE(port->currentIndex(), -1);

    // The stored adapter plugged in: found and selected.
    devices = { { "/dev/ttyUSB0", "" } };
    // Refresh asks the lister again; the stored name now has an item and is selected.
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(port->currentText(), QStringLiteral("/dev/ttyUSB0"));

    // A choice made in the dialog outlives a re-scan that still finds it.
    port->setCurrentIndex(port->findText(QStringLiteral("COM4")));
    devices = { { "/dev/ttyACM0", "" }, { "/dev/ttyUSB0", "" } };
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(port->currentText(), QStringLiteral("COM4"));
    // The re-scanned devices follow the COM items in the lister's order, from index 6 on.
    QCOMPARE(portItems().mid(6), (QStringList { "/dev/ttyACM0", "/dev/ttyUSB0" }));

    // The chosen device pulled out: nothing is selected rather than another device.
    port->setCurrentIndex(port->findText(QStringLiteral("/dev/ttyACM0")));
    devices = { { "/dev/ttyUSB0", "" } };
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(port->currentIndex(), -1);
    // Six COM items plus the one device left; refreshing never touches the link.
    QCOMPARE(portItems().size(), 7);
    QVERIFY(module->link.calls().empty());
}

void TestPortDialog::systemDevicesInOrderThenStableNames()
{
    // A fake device directory is built in a temporary one. Its path is made canonical so that it
    // matches the paths the by-id links resolve to when the temporary path itself runs through a
    // link.
    QTemporaryDir dir;
    const QString dev = QFileInfo(dir.path()).canonicalFilePath();
    for (const char *name : { "ttyUSB2", "ttyUSB10", "ttyACM0" }) {
        QFile device(dev + "/" + name);
        QVERIFY(device.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dev).mkdir("by-id"));
    QVERIFY(QFile::link("../ttyUSB2", dev + "/by-id/usb-FTDI_A50285BI-if00-port0"));
    QVERIFY(QFile::link("../ttyACM0", dev + "/by-id/usb-STM_0001-if00"));
    // This link points at ttyUSB5, which does not exist; it is left out of the result.
    QVERIFY(QFile::link("../ttyUSB5", dev + "/by-id/usb-pulled-if00-port0"));

    // The devices go in as ttyUSB10, ttyUSB2, ttyACM0 and come out ordered ttyACM0, ttyUSB2,
    // ttyUSB10, with numbers compared as numbers, then the by-id names. A by-id entry carries its
    // target's description followed by ", " and the target path, or the path alone when that
    // description is empty.
    const QList<SerialPortEntry> ports = WithStableNames({ { dev + "/ttyUSB10", "CP2102" },
                                                           { dev + "/ttyUSB2", "FT232R USB UART" },
                                                           { dev + "/ttyACM0", "" } },
                                                         dev + "/by-id");
    QStringList seen;
    for (const SerialPortEntry &port : ports)
        seen.append(port.name.mid(dev.size()) + " | "
                    + QString(port.description).replace(dev, "DEV"));
    QCOMPARE(seen,
             (QStringList { "/ttyACM0 | ", "/ttyUSB2 | FT232R USB UART", "/ttyUSB10 | CP2102",
                            "/by-id/usb-FTDI_A50285BI-if00-port0 | FT232R USB UART, "
                            "DEV/ttyUSB2",
                            "/by-id/usb-STM_0001-if00 | DEV/ttyACM0" }));
}

void TestPortDialog::gatewayByName_data()
{
    // A null text makes the input box hook hand back the box's own preset text; no item and no
    // message are expected then.
    QTest::addColumn<QString>("typed"); // null: the box cancelled
    QTest::addColumn<QString>("opened"); // the name given to the library; empty: none
    QTest::addColumn<QString>("error");

    QTest::newRow("modbus tcp") << "tcp:10.0.0.5:502"
                                << "tcp:10.0.0.5:502" << QString();
    // The prefix is stored in lower case; host and port are kept as typed.
    QTest::newRow("rtu over tcp, prefix in capitals") << "RTU-TCP:gw:4001"
                                                      << "rtu-tcp:gw:4001" << QString();
    QTest::newRow("no port") << "tcp:10.0.0.5" << QString()
                             << "Неверное имя шлюза: «tcp:10.0.0.5». Нужно tcp:УЗЕЛ:ПОРТ или "
                                "rtu-tcp:УЗЕЛ:ПОРТ, порт от 1 до 65535, адрес IPv6 в квадратных "
                                "скобках.";
    QTest::newRow("cancelled") << QString() << QString() << QString();
}

void TestPortDialog::gatewayByName()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QFETCH(QString, error);
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    module->clear();
    // The hook captures `typed` by reference, so it is removed right after the click, before that
    // local goes out of scope.
    platform::SetInputBoxHook([&typed](const platform::InputBoxRequest &request) {
        return typed.isNull() ? std::optional<QString>(request.text) : std::optional(typed);
    });
    QTest::mouseClick(control<QPushButton>("btNetwork"), Qt::LeftButton);
    platform::SetInputBoxHook({});
    QCOMPARE(boxes->texts(), error.isEmpty() ? QStringList() : QStringList { error });
    if (opened.isEmpty()) {
        // With nothing opened, only the six COM items remain.
        QCOMPARE(portItems().size(), 6);
        return;
    }
    QCOMPARE(control<QComboBox>("cbPort")->currentText(), opened);
    // A gateway name has no speed or parity, so both combos are disabled and the port line shows
    // only the name and the address.
    QVERIFY(!control<QComboBox>("cbSpeed")->isEnabled());
    QVERIFY(!control<QComboBox>("cbParity")->isEnabled());

    QTest::mouseClick(control<QPushButton>("btOk"), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(opens().size(), 1);
    QCOMPARE(QString::fromStdString(opens()[0].port), opened);
    QCOMPARE(portLine(), QStringLiteral("Открыт %1  Адрес 1").arg(opened));
    QVERIFY(exe->readSettings().contains("Name=" + opened.toLatin1() + '\n'));
}

void TestPortDialog::linkTiming_data()
{
    // Only values that differ from the defaults, 500 ms and 3 tries, appear at the end of the port
    // line and in the file. There they are written between Parity and the [Station] section.
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("tries");
    QTest::addColumn<QString>("lineTail");
    QTest::addColumn<QByteArray>("timingKeys");

    QTest::newRow("defaults") << 500 << 3 << "" << QByteArray();
    QTest::newRow("slow link") << 2000 << 3 << "  Ответ 2000 мс" << QByteArray("Timeout=2000\n");
    QTest::newRow("more tries") << 500 << 5 << "  Попыток 5" << QByteArray("Tries=5\n");
    QTest::newRow("both") << 100 << 10 << "  Ответ 100 мс  Попыток 10"
                          << QByteArray("Timeout=100\nTries=10\n");
}

void TestPortDialog::linkTiming()
{
    QFETCH(int, timeout);
    QFETCH(int, tries);
    QFETCH(QString, lineTail);
    QFETCH(QByteArray, timingKeys);
    window = std::make_unique<TfrmMain>();
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    // A fresh dialog starts with the default timing.
    QCOMPARE(control<QSpinBox>("seTimeout")->value(), 500);
    QCOMPARE(control<QSpinBox>("seTries")->value(), 3);
    module->clear();

    control<QSpinBox>("seTimeout")->setValue(timeout);
    control<QSpinBox>("seTries")->setValue(tries);
    QTest::mouseClick(control<QPushButton>("btOk"), Qt::LeftButton);

    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The timeout chosen in the dialog is the one applied when the port is opened.
    QCOMPARE(module->timeouts(), QList<int> { timeout });
    QCOMPARE(ModbusParams.Timeout, quint16(timeout));
    QCOMPARE(ModbusParams.TryCount, quint16(tries));
    QCOMPARE(portLine(), QStringLiteral("Открыт COM1  19200 бод Even Адрес 1") + lineTail);
    QCOMPARE(exe->readSettings(),
             "[Port]\nName=COM1\nBaud=19200\nParity=2\n" + timingKeys + "[Station]\nAddress=1\n");

    // "По умолчанию" brings the timing back too; the next opening shows what is in force.
    dialog = std::make_unique<TParCOM>(window.get(), showPortState());
    QCOMPARE(control<QSpinBox>("seTimeout")->value(), timeout);
    QCOMPARE(control<QSpinBox>("seTries")->value(), tries);
    QTest::mouseClick(control<QPushButton>("btnSetByDefault"), Qt::LeftButton);
    QCOMPARE(control<QSpinBox>("seTimeout")->value(), 500);
    QCOMPARE(control<QSpinBox>("seTries")->value(), 3);
}

QTEST_MAIN(TestPortDialog)
#include "tst_portdialog.moc"
