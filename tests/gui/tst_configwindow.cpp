// SPDX-License-Identifier: GPL-3.0-or-later
// "Записать конфигурацию в модуль" against the in-process module: the preview follows the
// ticks, the service group and the passport wait for the password, and what was written is
// read back into the table.
#include "config/configwindow.h"

#include "messageboxes.h"
#include "modulefixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// Each test starts from a new module fixture and message-box recorder made in init. The dialog is
// made per test by open, so a test can set the password answer and the file's values before it.
class TestConfigWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void previewFollowsTheTicks();
    void writeAsksThePasswordWhenNeeded_data();
    void writeAsksThePasswordWhenNeeded();

private:
    // Looks up a child of the dialog by object name. findChild gives null when no child matches,
    // and the callers dereference the result at once.
    template<typename T> T *control(const char *name)
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    // Texts of column c of the fields table, one per row from the top down, so the list follows
    // the table's row order. Every row must have an item in that column.
    QStringList column(int c)
    {
        QStringList texts;
        const auto *table = control<QTableWidget>("sgFields");
        for (int r = 0; r < table->rowCount(); ++r)
            texts << table->item(r, c)->text();
        return texts;
    }
    void open(const ModuleConfig &file)
    {
        // A new dialog replaces any earlier one. It is set up in Apply mode with a file path that
        // holds HTML markup, the given file values and a default ModuleConfig as its fourth
        // argument.
        dialog = std::make_unique<TConfigModule>();
        dialog->setup(TConfigModule::Mode::Apply, QStringLiteral("/tmp/<b>module</b>.json"), file,
                      ReadModuleConfig(), [this] {
                          // The password callback counts every call and returns passwordAnswer as
                          // it is at the moment of the call, not at open, so the answer can be set
                          // any time before the click.
                          ++passwordAsked;
                          return passwordAnswer;
                      });
        // Cleared after setup so that the transaction log compared later holds only what the
        // test's own clicks caused.
        module->clear();
    }

    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TConfigModule> dialog;
    // Reset to zero in init and compared with the row's expected count after the write.
    int passwordAsked = 0;
    bool passwordAnswer = false;
};

void TestConfigWindow::init()
{
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    passwordAsked = 0;
}

void TestConfigWindow::cleanup()
{
    // Torn down in reverse order of creation, so the dialog goes before the message boxes and the
    // module it worked against.
    dialog.reset();
    boxes.reset();
    module.reset();
}

void TestConfigWindow::previewFollowsTheTicks()
{
    ModuleConfig file = ReadModuleConfig();
    file.moduleNumber = 5;
    file.pollingPeriod = 30;
    open(file);

    // With the default ticks the preview lists the three operating fields and then the three HART
    // fields.
    QCOMPARE(column(1),
             (QStringList { "Время интегрирования, мс", "Режим входа", "Режим выхода",
                            "Адрес мастера HART", "Период поллинга, мин", "Число повторов" }));
    // Unticking the operating group and ticking the number leaves the registration number followed
    // by the three HART rows, which stay because the HART tick is not touched.
    control<QCheckBox>("chbxOperating")->setChecked(false);
    control<QCheckBox>("chbxNumber")->setChecked(true);
    QCOMPARE(column(1),
             (QStringList { "Регистрационный номер", "Адрес мастера HART", "Период поллинга, мин",
                            "Число повторов" }));
    // Column 3 of the first row holds the number to write: moduleNumber 5 shows as A5.
    QCOMPARE(column(3).first(), QStringLiteral("A5"));
    QVERIFY(control<QPushButton>("btWrite")->isEnabled());
    // The file name is shown as it is, markup and all.
    QVERIFY(control<QLabel>("lbFile")->text().contains(QStringLiteral("<b>module</b>")));
}

void TestConfigWindow::writeAsksThePasswordWhenNeeded_data()
{
    QTest::addColumn<QString>("tick");
    QTest::addColumn<bool>("password");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("writes");
    // HART alone needs no password and writes three registers starting at 289 in one transaction.
    QTest::newRow("HART alone") << "chbxHart" << false << 0 << QStringList { "W289x3" };
    // Service refused: the password is asked once, and the refusal stops the write before any
    // register is written or any box is shown.
    QTest::newRow("service refused") << "chbxService" << false << 1 << QStringList {};
    // Service given: the HART block goes first, then three single-register writes at 257, 258 and
    // 259.
    QTest::newRow("service given")
        << "chbxService" << true << 1 << QStringList { "W289x3", "W257x1", "W258x1", "W259x1" };
    QTest::newRow("number refused") << "chbxNumber" << false << 1 << QStringList {};
}

void TestConfigWindow::writeAsksThePasswordWhenNeeded()
{
    QFETCH(QString, tick);
    QFETCH(bool, password);
    QFETCH(int, asked);
    QFETCH(QStringList, writes);
    passwordAnswer = password;
    ModuleConfig file = ReadModuleConfig();
    file.pollingPeriod = 30;
    file.modbusParity = 1;
    file.moduleNumber = 5;
    open(file);
    // Both default ticks are cleared, so only the row's tick decides what is written, plus HART
    // for the service rows. That is why the service-given row starts with W289x3.
    control<QCheckBox>("chbxOperating")->setChecked(false);
    control<QCheckBox>("chbxHart")->setChecked(false);
    dialog->findChild<QCheckBox *>(tick)->setChecked(true);
    if (tick == u"chbxService")
        control<QCheckBox>("chbxHart")->setChecked(true);
    // One Yes is queued for the confirmation box. Rows that stop at the password never show that
    // box.
    boxes->answers << platform::MsgResult::Yes;

    QTest::mouseClick(control<QPushButton>("btWrite"), Qt::LeftButton);

    QCOMPARE(passwordAsked, asked);
    QStringList sent;
    // Only writes are kept. The reads of the read-back that follow a write are left out of the
    // comparison.
    for (const QString &transaction : module->transactions())
        if (transaction.startsWith(u'W'))
            sent << transaction;
    QCOMPARE(sent, writes);
    // A refused password ends the write with no box at all, not even a confirmation.
    if (writes.isEmpty()) {
        QVERIFY(boxes->shown.isEmpty());
        return;
    }
    // The confirmation shows old → new, then the report follows the read-back.
    QVERIFY2(boxes->shown[0].text.contains(QStringLiteral("Период поллинга, мин: 3 → 30")),
             qPrintable(boxes->shown[0].text));
    // Column 4 appears only once a read-back has filled it. The polling period read back as 30
    // carries a check mark, and module register 290, the middle of the 289 block, now holds 30.
    QVERIFY(!control<QTableWidget>("sgFields")->isColumnHidden(4));
    QVERIFY(column(4).contains(QStringLiteral("30 ✓")));
    QCOMPARE(module->module().peek(290), std::optional<quint16>(30));
}

QTEST_MAIN(TestConfigWindow)
#include "tst_configwindow.moc"
