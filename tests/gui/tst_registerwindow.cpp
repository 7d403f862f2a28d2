// SPDX-License-Identifier: GPL-3.0-or-later
// "Регистры модуля" against the in-process module: what the rows show after a read, how a
// register is written after its confirmation, and the password in front of protected writes.
#include "common/timer.h"
#include "diagnostics/registers/registerwindow.h"
#include "platform/inputbox.h"

#include "messageboxes.h"
#include "modulefixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

class TestRegisterWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readShowsDecodedRows_data();
    void readShowsDecodedRows();
    void readGoesByBlocks();
    void blockMemberWrittenWithItsBlock_data();
    void blockMemberWrittenWithItsBlock();
    void protectedWritesAskThePassword_data();
    void protectedWritesAskThePassword();
    void failedRefreshStopsTheRefresh();

private:
    // The table is looked up by its object name each time it is used.
    QTableWidget *table()
    {
        return dialog->findChild<QTableWidget *>(QStringLiteral("sgRegisters"));
    }
    // Finds the row whose first column starts with the address and a space. The space keeps 1 from
    // matching "1024 …"; -1 means no row.
    int rowOf(quint16 address)
    {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 0)->text().startsWith(QString::number(address) + u' '))
                return r;
        return -1;
    }
    // Clicks the button of that object name with a simulated left click.
    void click(const char *name)
    {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    }

    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TRegisters> dialog;
    // Answers for the input box, handed out first in, first out. An empty queue answers as a
    // cancel.
    QStringList typed;
    int passwordAsked = 0;
    // The password gate returns this. It is set by the test that uses it.
    bool passwordAnswer = false;
};

void TestRegisterWindow::init()
{
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    typed.clear();
    passwordAsked = 0;
    // The hook is installed before the dialog is built, so any input box the dialog asks for is
    // answered from typed.
    platform::SetInputBoxHook([this](const platform::InputBoxRequest &) -> std::optional<QString> {
        if (typed.isEmpty())
            return std::nullopt;
        return typed.takeFirst();
    });
    dialog = std::make_unique<TRegisters>();
    // The gate counts its calls, so a test can prove that the password was asked exactly once.
    dialog->setPasswordGate([this] {
        ++passwordAsked;
        return passwordAnswer;
    });
    // Empties the transaction log after the dialog is built, so each test sees only its own reads
    // and writes.
    module->clear();
}

void TestRegisterWindow::cleanup()
{
    // The dialog is destroyed before the hook, the box catcher and the module it uses.
    dialog.reset();
    platform::SetInputBoxHook({});
    boxes.reset();
    module.reset();
}

// Each row pokes one register, reads the table, and expects its hex, decimal and decoded columns.
void TestRegisterWindow::readShowsDecodedRows_data()
{
    QTest::addColumn<quint16>("address");
    QTest::addColumn<quint16>("value");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("type") << quint16(0) << quint16(18) << "0x0012"
                          << "VK (7)280";
    QTest::newRow("number with letter") << quint16(1) << quint16(0x0805) << "0x0805"
                                        << "A 5";
    QTest::newRow("number without letter") << quint16(1) << quint16(7) << "0x0007"
                                           << "7 (без буквы)";
    QTest::newRow("manufacture date") << quint16(2) << quint16(0x6B26) << "0x6B26"
                                      << "06.12.26";
    QTest::newRow("no date") << quint16(2) << quint16(0) << "0x0000"
                             << "нет даты";
    QTest::newRow("version") << quint16(3) << quint16(0x0102) << "0x0102"
                             << "01.02";
    QTest::newRow("calibration running") << quint16(256) << quint16(0xFFFF) << "0xFFFF"
                                         << "идёт калибровка";
    QTest::newRow("speed") << quint16(258) << quint16(96) << "0x0060"
                           << "9600 бод";
    QTest::newRow("odd speed code") << quint16(258) << quint16(97) << "0x0061"
                                    << "неизвестная скорость";
    QTest::newRow("parity") << quint16(259) << quint16(2) << "0x0002"
                            << "чётный";
    QTest::newRow("output off") << quint16(274) << quint16(2) << "0x0002"
                                << "выход выключен";
    QTest::newRow("both module flags") << quint16(1024) << quint16(0x18) << "0x0018"
                                       << "ошибка контрольной суммы, ошибка чтения АЦП";
    // A set bit that the decoder has no name for still reads as none.
    QTest::newRow("unnamed flag bits") << quint16(1025) << quint16(0x0100) << "0x0100"
                                       << "нет";
    // The decoded list follows the set bits: 0x8005 has bits 0, 2 and 15 set, so addresses 0, 2
    // and 15.
    QTest::newRow("slaves") << quint16(769) << quint16(0x8005) << "0x8005"
                            << "адреса 0, 2, 15";
}

void TestRegisterWindow::readShowsDecodedRows()
{
    QFETCH(quint16, address);
    QFETCH(quint16, value);
    QFETCH(QString, hex);
    QFETCH(QString, decoded);
    module->poke(address, value);

    click("btRead");

    // A read that succeeds shows no message.
    QVERIFY(boxes->shown.isEmpty());
    const int row = rowOf(address);
    QVERIFY(row >= 0);
    QCOMPARE(table()->item(row, 4)->text(), hex);
    QCOMPARE(table()->item(row, 5)->text(), QString::number(value));
    QCOMPARE(table()->item(row, 6)->text(), decoded);
}

void TestRegisterWindow::readGoesByBlocks()
{
    // A HART reply of three bytes: the data block is two registers long.
    module->poke(398, 3);
    module->poke(400, 0x0201);
    module->poke(401, 0x0003);

    click("btRead");

    // Each entry is R, the start address, x, then the register count. Blocks such as 272x3 and
    // 1024x3 are read in one transaction, and the reply length in 398 makes the block at 400 two
    // registers long.
    QCOMPARE(module->transactions(),
             (QStringList { "R0x1", "R1x1", "R2x1", "R3x1", "R256x1", "R257x1", "R258x1", "R259x1",
                            "R272x3", "R288x1", "R289x3", "R398x2", "R400x2", "R768x1", "R769x1",
                            "R1024x3" }));
    // Each register shows its low byte first: 0x0201 gives "01 02" and 0x0003 gives "03 00".
    QCOMPARE(table()->item(rowOf(400), 6)->text(), QStringLiteral("01 02"));
    QCOMPARE(table()->item(rowOf(401), 6)->text(), QStringLiteral("03 00"));
    // Write-only registers are never read and say so.
    QCOMPARE(table()->item(rowOf(9), 6)->text(),
             QStringLiteral("только запись (коэффициент, мастер калибровки)"));
    QCOMPARE(table()->item(rowOf(1911), 3)->text(), QStringLiteral("W, команда"));
}

void TestRegisterWindow::blockMemberWrittenWithItsBlock_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<quint16>("inputMode");
    // Once confirmed, changing one member writes the whole block from 272 in one transaction. A
    // declined change sends nothing.
    QTest::newRow("confirmed") << true << QStringList { "W272x3" } << quint16(1);
    QTest::newRow("declined") << false << QStringList {} << quint16(0);
}

void TestRegisterWindow::blockMemberWrittenWithItsBlock()
{
    QFETCH(bool, confirmed);
    QFETCH(QStringList, sent);
    QFETCH(quint16, inputMode);
    module->poke(272, 100);
    module->module().unpin(272);
    click("btRead");
    // Empties the log after the read, so only the write, if any, is compared.
    module->clear();
    // Register 273 belongs to the block read as R272x3.
    table()->selectRow(rowOf(273));
    typed << QStringLiteral("1");
    boxes->answers << (confirmed ? platform::MsgResult::Yes : platform::MsgResult::No);

    click("btWrite");

    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown[0].text,
             QStringLiteral("Режим входа (регистр 273):\n0 → 1\n0..20 мА → 4..20 мА\nЗаписать?"));
    QCOMPARE(module->transactions(), sent);
    QCOMPARE(module->module().peek(273), std::optional<quint16>(inputMode));
    // The other members keep what was read.
    QCOMPARE(module->module().peek(272), std::optional<quint16>(100));
    // The table shows the module's value after the write, or the old 0 if it was declined.
    QCOMPARE(table()->item(rowOf(273), 5)->text(), QString::number(inputMode));
}

void TestRegisterWindow::protectedWritesAskThePassword_data()
{
    QTest::addColumn<quint16>("address");
    QTest::addColumn<bool>("password");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("unlock refused") << quint16(1912) << false << QStringList {};
    // Writing register 1912 itself sends one write. A protected register such as 1 needs a write
    // to 1912 first, then its own.
    QTest::newRow("unlock given") << quint16(1912) << true << QStringList { "W1912x1" };
    QTest::newRow("number refused") << quint16(1) << false << QStringList {};
    QTest::newRow("number given") << quint16(1) << true << QStringList { "W1912x1", "W1x1" };
}

void TestRegisterWindow::protectedWritesAskThePassword()
{
    QFETCH(quint16, address);
    QFETCH(bool, password);
    QFETCH(QStringList, sent);
    passwordAnswer = password;
    click("btRead");
    module->clear();
    table()->selectRow(rowOf(address));
    // The new value may be typed in hex.
    typed << QStringLiteral("0x0809");
    boxes->answers << platform::MsgResult::Yes;

    click("btWrite");

    // The gate is asked once in every row, whether or not the password is given.
    QCOMPARE(passwordAsked, 1);
    QCOMPARE(module->transactions(), sent);
    // No confirmation is asked before the password was given.
    QCOMPARE(boxes->shown.size(), password ? 1 : 0);
    if (password && address == 1912)
        QVERIFY(boxes->shown[0].text.contains(
            QStringLiteral("Следующая запись в защищённый регистр будет разрешена.")));
}

void TestRegisterWindow::failedRefreshStopsTheRefresh()
{
    // The first Timer child is the refresh timer. Emitting timeout runs one refresh at once.
    auto *refresh = dialog->findChild<QCheckBox *>(QStringLiteral("chbxRefresh"));
    auto *timer = dialog->findChild<Timer *>();
    refresh->setChecked(true);
    QVERIFY(timer->isActive());
    emit timer->timeout();
    QVERIFY(boxes->shown.isEmpty());
    QVERIFY(refresh->isChecked());

    // From here the module does not answer, so the next refresh fails.
    module->command("silence on");
    emit timer->timeout();

    // The error is shown once; the refresh does not go on repeating it.
    QCOMPARE(boxes->shown.size(), 1);
    QVERIFY(!refresh->isChecked());
    QVERIFY(!timer->isActive());
}

QTEST_MAIN(TestRegisterWindow)
#include "tst_registerwindow.moc"
