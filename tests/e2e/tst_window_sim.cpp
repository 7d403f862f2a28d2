// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"
#include "link/latereply.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"

#include "showwindow.h"
#include "simwindowfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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
    void init();
    void cleanup();
    void pollSilenceAndRecovery();
    void startupReadWhenShownOrAhead_data();
    void startupReadWhenShownOrAhead();
    void moduleComesBackOnANewPort();
    void writeParametersThenRestart();
    void throughGateway_data();
    void throughGateway();

private:
    QString indicatorText() const
    {
        return fixture->window->findChild<QLabel *>(QStringLiteral("lbConnectionStatus"))->text();
    }

    std::unique_ptr<SimWindowFixture> fixture;
};

void TestWindowSim::init()
{
    fixture = std::make_unique<SimWindowFixture>();
    QVERIFY2(fixture->start(), qPrintable(fixture->errorString()));
}

void TestWindowSim::cleanup()
{
    fixture.reset();
}

void TestWindowSim::pollSilenceAndRecovery()
{
    TPollPanel *poll = fixture->window->pollPanel();
    QCOMPARE(fixture->sim.transactions(0), (QStringList { "R272x3", "R1024x1" }));
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));

    fixture->sim.control(QStringLiteral("input 12"));
    qsizetype mark = fixture->mark();
    poll->chbPoll()->click();
    forgetEarlierFailures();
    poll->tmPollTimer();
    QCOMPARE(fixture->sim.transactions(mark), (QStringList { "R1024x3", "R768x1", "R769x1" }));
    QCOMPARE(fixture->window->findChild<QLineEdit *>(QStringLiteral("edInputCurrent"))->text(),
             QStringLiteral("12000"));

    mark = fixture->mark();
    QCOMPARE(fixture->sim.control(QStringLiteral("silence on")), QStringLiteral("ok"));
    poll->tmPollTimer();
    QCOMPARE(fixture->sim.transactions(mark),
             (QStringList { "R1024x3-", "R1024x3-", "R1024x3-", "R1024x1-", "R1024x1-" }));
    QVERIFY(!poll->chbPoll()->isChecked());
    QVERIFY(poll->tmLink.enabled());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));

    mark = fixture->mark();
    QCOMPARE(fixture->sim.control(QStringLiteral("silence off")), QStringLiteral("ok"));
    poll->tmLinkTimer();
    // So soon after the failed probes the parameters count once two reads agree.
    QCOMPARE(fixture->sim.transactions(mark), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QVERIFY(poll->chbPoll()->isChecked());
    QVERIFY(!poll->tmLink.enabled());
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QVERIFY(fixture->boxes.shown.isEmpty());
}

// The start-up read sent as the port opens is on the line before the window is shown; the show
// handler's read takes its reply as its first try, so the same requests go over the line as when
// the show handler sends it, and the window shows the same.
void TestWindowSim::startupReadWhenShownOrAhead_data()
{
    QTest::addColumn<TfrmMain::StartupRead>("startupRead");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("sentBeforeShown");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("integrationTime");
    QTest::addColumn<QString>("indicator");

    const QStringList answered { "R272x3", "R1024x1" };
    const QStringList unanswered { "R272x3-", "R272x3-", "R272x3-", "R1024x1-", "R1024x1-" };
    const auto whenShown = TfrmMain::StartupRead::WhenShown;
    const auto asPortOpens = TfrmMain::StartupRead::AsPortOpens;
    QTest::newRow("module answers, read when shown")
        << whenShown << false << QStringList() << answered << "600"
        << "Связь присутствует";
    QTest::newRow("module silent, read when shown")
        << whenShown << true << QStringList() << unanswered << ""
        << "Связь отсутствует!";
    QTest::newRow("module answers, read as the port opens")
        << asPortOpens << false << QStringList { "R272x3" } << answered << "600"
        << "Связь присутствует";
    QTest::newRow("module silent, read as the port opens")
        << asPortOpens << true << QStringList { "R272x3-" } << unanswered << ""
        << "Связь отсутствует!";
}

void TestWindowSim::startupReadWhenShownOrAhead()
{
    QFETCH(TfrmMain::StartupRead, startupRead);
    QFETCH(bool, silent);
    QFETCH(QStringList, sentBeforeShown);
    QFETCH(QStringList, sent);
    QFETCH(QString, integrationTime);
    QFETCH(QString, indicator);

    fixture->window.reset();
    fixture->command(QStringLiteral("set 272 600"));
    if (silent)
        fixture->command(QStringLiteral("silence on"));
    forgetEarlierFailures();
    const qsizetype mark = fixture->mark();
    fixture->window = std::make_unique<TfrmMain>(startupRead);
    QVERIFY(QTest::qWaitFor([&] { return fixture->sim.transactions(mark) == sentBeforeShown; }));
    QVERIFY(ShowMainWindow(*fixture->window));
    QCOMPARE(fixture->sim.transactions(mark), sent);
    QCOMPARE(fixture->window->findChild<QLineEdit *>(QStringLiteral("edIntegTime"))->text(),
             integrationTime);
    QCOMPARE(indicatorText(), indicator);
    QVERIFY(fixture->boxes.shown.isEmpty());
}

void TestWindowSim::moduleComesBackOnANewPort()
{
    TPollPanel *poll = fixture->window->pollPanel();
    poll->chbPoll()->click();
    poll->tmPollTimer();
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));

    // The adapter pulled: the device is gone, every access fails at once.
    fixture->sim.stop();
    poll->tmPollTimer();
    QVERIFY(!poll->chbPoll()->isChecked());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    poll->tmLinkTimer();
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));

    // Plugged back: the same device name, a new port behind it. The supervision alone brings the
    // link back, with no visit to the port dialog.
    QVERIFY2(fixture->sim.start(), qPrintable(fixture->sim.errorString()));
    QCOMPARE(fixture->sim.control(QStringLiteral("set 272 600")), QStringLiteral("ok"));
    poll->tmLinkTimer();
    QCOMPARE(fixture->sim.transactions(0), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QCOMPARE(fixture->window->findChild<QLineEdit *>(QStringLiteral("edIntegTime"))->text(),
             QStringLiteral("600"));
    QVERIFY(poll->chbPoll()->isChecked());
    QVERIFY(fixture->boxes.shown.isEmpty());
}

void TestWindowSim::writeParametersThenRestart()
{
    const qsizetype mark = fixture->mark();
    fixture->window->findChild<QRadioButton *>(QStringLiteral("rbInput4_20"))->setChecked(true);
    fixture->window->findChild<QRadioButton *>(QStringLiteral("rbOutputOff"))->setChecked(true);
    fixture->window->findChild<QLineEdit *>(QStringLiteral("edIntegTime"))
        ->setText(QStringLiteral("200"));
    QTest::mouseClick(fixture->window->findChild<QPushButton *>(QStringLiteral("btWrite")),
                      Qt::LeftButton);

    QVERIFY2(fixture->boxes.shown.isEmpty(), qPrintable(fixture->boxes.texts().join('|')));
    // Between the write and the restart the module's passport names it for the history. A read
    // is asked twice while a late reply to the reads that failed in the test before may come.
    QStringList sent;
    for (const QString &word : fixture->sim.transactions(mark))
        if (sent.isEmpty() || word != sent.last() || word.startsWith(u'W'))
            sent.append(word);
    QCOMPARE(sent,
             (QStringList { "W272x3=200,1,2", "R0x1", "R3x1", "R1x1", "R2x1", "W1911x1=43690" }));
    QCOMPARE(fixture->sleeps, QList<unsigned> { 3000 });
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    QCOMPARE(fixture->sim.control(QStringLiteral("get 274")), QStringLiteral("2"));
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
    fixture->window.reset();
    QVERIFY2(fixture->sim.start({ option, "0" }), qPrintable(fixture->sim.errorString()));
    const QString name = fixture->sim.networkNames().value(0);
    const QString port = name.section(u':', -1);
    fixture->exe.writeSettings("[Port]\nName=" + name.toLatin1() + "\n[Station]\nAddress=1\n");
    QVERIFY(fixture->showWindow());
    QCOMPARE(fixture->window->findChild<QLabel *>(QStringLiteral("StatusPanel"))->text(),
             QStringLiteral("Открыт %1  Адрес 1").arg(name));

    TPollPanel *poll = fixture->window->pollPanel();
    fixture->sim.control(QStringLiteral("input 12"));
    qsizetype mark = fixture->mark();
    poll->chbPoll()->click();
    forgetEarlierFailures();
    poll->tmPollTimer();
    QCOMPARE(fixture->sim.transactions(mark), (QStringList { "R1024x3", "R768x1", "R769x1" }));
    QCOMPARE(fixture->window->findChild<QLineEdit *>(QStringLiteral("edInputCurrent"))->text(),
             QStringLiteral("12000"));

    // The gateway goes away: the poll fails at once and the supervision takes over.
    fixture->sim.stop();
    poll->tmPollTimer();
    QVERIFY(!poll->chbPoll()->isChecked());
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));
    poll->tmLinkTimer();
    QCOMPARE(indicatorText(), QStringLiteral("Связь отсутствует!"));

    // Back at the same port: the next probe connects again and polling resumes.
    QVERIFY2(fixture->sim.start({ option, port }), qPrintable(fixture->sim.errorString()));
    QCOMPARE(fixture->sim.networkNames().value(0), name);
    mark = fixture->mark();
    poll->tmLinkTimer();
    // Read after the failures of the outage, the operating parameters are read twice to agree.
    QCOMPARE(fixture->sim.transactions(mark), (QStringList { "R1024x1", "R272x3", "R272x3" }));
    QVERIFY(poll->chbPoll()->isChecked());
    QCOMPARE(indicatorText(), QStringLiteral("Связь присутствует"));
    QVERIFY(fixture->boxes.shown.isEmpty());
}

QTEST_MAIN(TestWindowSim)
#include "tst_window_sim.moc"
