// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "link/latereply.h"
#include "link/linklibrary.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"

#include "messageboxes.h"
#include "showwindow.h"
#include "simprocess.h"
#include "tempexecutable.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

// The main window over the real link library and a virtual module on a pty, reached through
// the default port COM1. The sim's log tells exactly what went over the line.
namespace {
// Moves the link's steady clock past the window in which a failure of an earlier row would make
// the next reads confirm themselves, so each row's transactions are its own.
void forgetEarlierFailures()
{
    static qint64 shiftMs = 0;
    shiftMs += LateReplyWindowMs;
    platform::SetSteadyClockHook([] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()
            + shiftMs;
    });
}
} // namespace

class TestWindowSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pollSilenceAndRecovery();
    void moduleComesBackOnANewPort();
    void writeParametersThenRestart();
    void throughGateway_data();
    void throughGateway();

private:
    // The log lines since `from` as "R1024x3" / "W272x3=..." words; "-" marks no reply.
    QString indicatorText() const
    {
        return window->findChild<QLabel *>(QStringLiteral("lbConnectionStatus"))->text();
    }

    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<TempExecutable> exe;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<TfrmMain> window;
    QList<unsigned> sleeps;
};

void TestWindowSim::initTestCase()
{
    // The library beside the test executable, as the tool binds it at start-up.
    QVERIFY(LoadLinkLibrary());
    platform::SetSleepHook([this](unsigned ms) { sleeps.append(ms); });
}

void TestWindowSim::init()
{
    sim = std::make_unique<SimProcess>(dir.path());
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
    qputenv("KALVEX_COM1", QFile::encodeName(sim->linkPath()));
    exe = std::make_unique<TempExecutable>();
    boxes = std::make_unique<MessageBoxes>();
    sleeps.clear();
    window = std::make_unique<TfrmMain>();
    QVERIFY(ShowMainWindow(*window));
}

void TestWindowSim::cleanup()
{
    window.reset();
    boxes.reset();
    exe.reset();
    sim.reset();
}

void TestWindowSim::pollSilenceAndRecovery()
{
    TPollPanel *poll = window->pollPanel();
    QCOMPARE(sim->transactions(0), (QStringList { "R272x3", "R1024x1" }));
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));

    sim->control(QStringLiteral("input 12"));
    qsizetype mark = sim->logLines().size();
    poll->chbPoll()->click();
    forgetEarlierFailures();
    poll->tmPollTimer();
    QCOMPARE(sim->transactions(mark), (QStringList { "R1024x3", "R768x1", "R769x1" }));
    QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("edInputCurrent"))->text(),
             QStringLiteral("12000"));

    mark = sim->logLines().size();
    QCOMPARE(sim->control(QStringLiteral("silence on")), QStringLiteral("ok"));
    poll->tmPollTimer();
    QCOMPARE(sim->transactions(mark),
             (QStringList { "R1024x3-", "R1024x3-", "R1024x3-", "R1024x1-", "R1024x1-" }));
    QVERIFY(!poll->chbPoll()->isChecked());
    QVERIFY(poll->tmLink.enabled());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));

    mark = sim->logLines().size();
    QCOMPARE(sim->control(QStringLiteral("silence off")), QStringLiteral("ok"));
    poll->tmLinkTimer();
    // So soon after the failed probes the parameters count once two reads agree.
    QCOMPARE(sim->transactions(mark), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QVERIFY(poll->chbPoll()->isChecked());
    QVERIFY(!poll->tmLink.enabled());
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QVERIFY(boxes->shown.isEmpty());
}

void TestWindowSim::moduleComesBackOnANewPort()
{
    TPollPanel *poll = window->pollPanel();
    poll->chbPoll()->click();
    poll->tmPollTimer();
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));

    // The adapter pulled: the device is gone, every access fails at once.
    sim->stop();
    poll->tmPollTimer();
    QVERIFY(!poll->chbPoll()->isChecked());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    poll->tmLinkTimer();
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));

    // Plugged back: the same device name, a new port behind it. The supervision alone brings the
    // link back, with no visit to the port dialog.
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
    QCOMPARE(sim->control(QStringLiteral("set 272 600")), QStringLiteral("ok"));
    poll->tmLinkTimer();
    QCOMPARE(sim->transactions(0), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("edIntegTime"))->text(),
             QStringLiteral("600"));
    QVERIFY(poll->chbPoll()->isChecked());
    QVERIFY(boxes->shown.isEmpty());
}

void TestWindowSim::writeParametersThenRestart()
{
    const qsizetype mark = sim->logLines().size();
    window->findChild<QRadioButton *>(QStringLiteral("rbInput4_20"))->setChecked(true);
    window->findChild<QRadioButton *>(QStringLiteral("rbOutputOff"))->setChecked(true);
    window->findChild<QLineEdit *>(QStringLiteral("edIntegTime"))->setText(QStringLiteral("200"));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btWrite")), Qt::LeftButton);

    QVERIFY2(boxes->shown.isEmpty(), qPrintable(boxes->texts().join('|')));
    // Between the write and the restart the module's passport names it for the history. A read
    // is asked twice while a late reply to the reads that failed in the test before may come.
    QStringList sent;
    for (const QString &word : sim->transactions(mark))
        if (sent.isEmpty() || word != sent.last() || word.startsWith(u'W'))
            sent.append(word);
    QCOMPARE(sent,
             (QStringList { "W272x3=200,1,2", "R0x1", "R3x1", "R1x1", "R2x1", "W1911x1=43690" }));
    QCOMPARE(sleeps, QList<unsigned> { 3000 });
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    QCOMPARE(sim->control(QStringLiteral("get 274")), QStringLiteral("2"));
}

// The module behind a gateway: the window polls it through the sim's Modbus TCP or RTU-over-TCP
// server, loses it when the gateway goes away, and connects again when it is back.
void TestWindowSim::throughGateway_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("modbus tcp") << "--tcp";
    QTest::newRow("rtu over tcp") << "--rtu-tcp";
}

void TestWindowSim::throughGateway()
{
    QFETCH(QString, option);
    window.reset();
    QVERIFY2(sim->start({ option, "0" }), qPrintable(sim->errorString()));
    const QString name = sim->networkNames().value(0);
    const QString port = name.section(u':', -1);
    exe->writeSettings("[Port]\nName=" + name.toLatin1() + "\n[Station]\nAddress=1\n");
    window = std::make_unique<TfrmMain>();
    QVERIFY(ShowMainWindow(*window));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("StatusPanel"))->text(),
             QStringLiteral("Открыт %1  Адрес 1").arg(name));

    TPollPanel *poll = window->pollPanel();
    sim->control(QStringLiteral("input 12"));
    qsizetype mark = sim->logLines().size();
    poll->chbPoll()->click();
    forgetEarlierFailures();
    poll->tmPollTimer();
    QCOMPARE(sim->transactions(mark), (QStringList { "R1024x3", "R768x1", "R769x1" }));
    QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("edInputCurrent"))->text(),
             QStringLiteral("12000"));

    // The gateway goes away: the poll fails at once and the supervision takes over.
    sim->stop();
    poll->tmPollTimer();
    QVERIFY(!poll->chbPoll()->isChecked());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    poll->tmLinkTimer();
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));

    // Back at the same port: the next probe connects again and polling resumes.
    QVERIFY2(sim->start({ option, port }), qPrintable(sim->errorString()));
    QCOMPARE(sim->networkNames().value(0), name);
    mark = sim->logLines().size();
    poll->tmLinkTimer();
    // Read after the failures of the outage, the operating parameters are read twice to agree.
    QCOMPARE(sim->transactions(mark), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QVERIFY(poll->chbPoll()->isChecked());
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QVERIFY(boxes->shown.isEmpty());
}

QTEST_MAIN(TestWindowSim)
#include "tst_window_sim.moc"
