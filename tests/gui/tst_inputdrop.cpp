// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "hart/hartcommand.h"
#include "link/linklibrary.h"
#include "platform/inputdrop.h"
#include "service/frmcalibrate.h"
#include "service/modpars.h"
#include "service/password.h"

#include "messageboxes.h"
#include "modulefixture.h"
#include "tempexecutable.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
// A second click the window system queues while the first one's module work runs: it is
// posted to the button from inside the first link transaction and comes out of the queue only
// once the handler has returned.
invoke_modb_fn throughLibrary = nullptr;
QPointer<QPushButton> queuedTarget;

void postClick(QPushButton *button)
{
    const QPointF local = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(local);
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        const Qt::MouseButtons held
            = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(
            button, new QMouseEvent(type, local, global, Qt::LeftButton, held, Qt::NoModifier));
    }
}

int32_t queueClickDuringTransaction(uint8_t station, uint8_t function, uint16_t first,
                                    uint16_t count, uint16_t *data)
{
    if (queuedTarget) {
        postClick(queuedTarget);
        queuedTarget = nullptr;
    }
    return throughLibrary(station, function, first, count, data);
}

enum class Place { WizardStep1, WizardStep3, ServiceWrite, HartExecute, OperatingWrite };
} // namespace

Q_DECLARE_METATYPE(Place)

// Input queued while a handler blocks on the module is dropped, wherever the handler is; a
// click made after the block acts as usual.
class TestInputDrop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void queuedClickDoesNothing_data();
    void queuedClickDoesNothing();
    void clickAfterScopeOfWorkActs();

private:
    // Opens the place: `button` is the control clicked, `prepare` readies each click of it,
    // `done` counts how often its work has run.
    void open(Place place);
    void click(bool queueSecond);

    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TPassword> password;
    QPushButton *button = nullptr;
    std::function<int()> done;
    std::function<void()> prepare;
};

void TestInputDrop::initTestCase()
{
    platform::InstallInputDrop(*QCoreApplication::instance());
}

void TestInputDrop::init()
{
    exe = std::make_unique<TempExecutable>();
    module = std::make_unique<ModuleFixture>();
    boxes = std::make_unique<MessageBoxes>();
    throughLibrary = ReplaceTransactionEntryPoint(&queueClickDuringTransaction);
}

void TestInputDrop::cleanup()
{
    queuedTarget = nullptr;
    window.reset();
    password.reset();
    Password = nullptr;
    boxes.reset();
    module.reset();
    exe.reset();
}

void TestInputDrop::open(Place place)
{
    switch (place) {
    case Place::WizardStep1:
    case Place::WizardStep3: {
        auto *wizard = new TfrmCalibrate;
        window.reset(wizard);
        wizard->show();
        QTest::mouseClick(wizard->findChild<QPushButton *>("btStart_Prev"), Qt::LeftButton);
        button = wizard->findChild<QPushButton *>("btClose_Next");
        // Each reading step finds the input at 1 mA, 20 mA, 1 mA, 20 mA in turn.
        prepare = [this, wizard] {
            module->poke(1026, wizard->Step % 2 ? 2633 : 52464);
        };
        const int start = place == Place::WizardStep1 ? 1 : 3;
        while (wizard->Step < start) {
            prepare();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        done = [wizard, start] {
            return wizard->Step - start;
        };
        break;
    }
    case Place::ServiceWrite: {
        // No password: the link settings alone are written, in three transactions.
        password = std::make_unique<TPassword>();
        Password = password.get();
        QTimer::singleShot(0, password.get(), [this] {
            password->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        });
        auto *dialog = new TModPars;
        window.reset(dialog);
        dialog->findChild<QLineEdit *>("edAdress")->setText(QStringLiteral("5"));
        for (auto [name, text] : { std::pair { "cbSpeed", "115200" }, { "cbParity", "Odd" } }) {
            auto *box = dialog->findChild<QComboBox *>(name);
            box->setCurrentIndex(box->findText(QString::fromLatin1(text)));
        }
        dialog->show();
        button = dialog->findChild<QPushButton *>("btWrite");
        done = [this] {
            return int(module->transactions().count(QStringLiteral("W257x1")));
        };
        prepare = [dialog] {
            dialog->show();
        };
        break;
    }
    case Place::HartExecute: {
        auto *hart = new THartCommand;
        window.reset(hart);
        hart->InitHartGrids();
        hart->show();
        hart->findChild<QLineEdit *>("edSlaveAddress")->setText(QStringLiteral("1"));
        hart->findChild<QLineEdit *>("edCmdNumber")->setText(QStringLiteral("0"));
        hart->findChild<QLineEdit *>("edHART_TxBufferSize")->setText(QStringLiteral("0"));
        button = hart->findChild<QPushButton *>("btWriteTxBuffer");
        done = [this] {
            return int(module->transactions().count(QStringLiteral("W295x1")));
        };
        // The modem has answered the last command before the next one is sent.
        prepare = [this] {
            module->module().advance(1000);
        };
        break;
    }
    case Place::OperatingWrite: {
        auto *frame = new TfrmMain;
        window.reset(frame);
        frame->show();
        frame->findChild<QLineEdit *>("edIntegTime")->setText(QStringLiteral("100"));
        for (const char *group : { "rgInputMode", "rgOutputMode" })
            frame->findChild<QWidget *>(group)->findChildren<QRadioButton *>().at(1)->setChecked(
                true);
        button = frame->findChild<QPushButton *>("btWrite");
        done = [this] {
            return int(module->transactions().count(QStringLiteral("W272x3")));
        };
        prepare = [] {
        };
        break;
    }
    }
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(button);
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    module->clear();
    QCOMPARE(done(), 0);
}

void TestInputDrop::click(bool queueSecond)
{
    prepare();
    queuedTarget = queueSecond ? button : nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY2(!queuedTarget, "the second click was not queued: no module work ran");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestInputDrop::queuedClickDoesNothing_data()
{
    QTest::addColumn<Place>("place");
    QTest::newRow("calibration step 1 to 2") << Place::WizardStep1;
    QTest::newRow("calibration step 3 to 4") << Place::WizardStep3;
    QTest::newRow("service parameters write") << Place::ServiceWrite;
    QTest::newRow("HART execute") << Place::HartExecute;
    QTest::newRow("operating parameters write") << Place::OperatingWrite;
}

void TestInputDrop::queuedClickDoesNothing()
{
    QFETCH(Place, place);
    open(place);
    click(true);
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    QCOMPARE(done(), 1);

    // The next click comes after the work: it is the user's, and it acts.
    click(false);
    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    QCOMPARE(done(), 2);
}

void TestInputDrop::clickAfterScopeOfWorkActs()
{
    // Input posted outside any module work is delivered as always.
    open(Place::HartExecute);
    postClick(button);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(done(), 1);
}

QTEST_MAIN(TestInputDrop)
#include "tst_inputdrop.moc"
