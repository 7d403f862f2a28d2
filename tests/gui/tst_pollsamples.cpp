// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "monitor/connectionstatus.h"
#include "monitor/pollpanel.h"
#include "platform/clock.h"

#include "modulefixture.h"

#include <QCheckBox>
#include <QTest>

namespace {
const QDateTime Start(QDate(2025, 3, 5), QTime(14, 7, 0));
} // namespace

// What the poll and the supervision hand to the windows that follow the loop over time. The
// panel is wired to plain reads, so that only its own calls are seen.
class TestPollSamples : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneSampleForEachCycleAndFailedStep();
    void failedReturnStaysLost();

private:
    // Each sample as "good|lost current data module modem slaves mode @second", so that a
    // mismatch shows where the sequence went astray.
    QStringList takeSamples()
    {
        QStringList result;
        for (const PollSample &s : samples) {
            result.append(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 @%8")
                              .arg(s.linkGood ? "good" : "lost")
                              .arg(s.currentValue)
                              .arg(s.dataFlags)
                              .arg(s.moduleFlags)
                              .arg(s.modemState)
                              .arg(s.slaveStatus)
                              .arg(s.inputMode)
                              .arg(Start.secsTo(s.time)));
        }
        samples.clear();
        return result;
    }

    std::unique_ptr<ModuleFixture> module;
    std::unique_ptr<TConnectionStatus> indicator;
    std::unique_ptr<TPollPanel> panel;
    QList<PollSample> samples;
    int clockReads = 0;
};

void TestPollSamples::init()
{
    module = std::make_unique<ModuleFixture>();
    indicator = std::make_unique<TConnectionStatus>();
    panel = std::make_unique<TPollPanel>();
    clockReads = 0;
    platform::SetNowHook([this] { return Start.addSecs(++clockReads); });
    panel->wire(indicator.get(),
                { [] { ReadModuleStatus(); },
                  [] {
                      ModuleImage.modemState = ReadRegister(RegModemState);
                      ModuleImage.slaveStatus = ReadRegister(RegSlaveStatus);
                  },
                  [] { ReadOperatingParams(); },
                  [this](const PollSample &sample) {
                      samples.append(sample);
                  } });
    module->poke(RegModuleFlags, 0x0008);
    module->poke(RegDataFlags, 0x0001);
    module->poke(RegCurrentValue, 12000);
    module->poke(RegModemState, 2);
    module->poke(RegSlaveStatus, 0x8001);
    module->poke(RegInputMode, 1);
}

void TestPollSamples::cleanup()
{
    platform::SetNowHook({});
    panel.reset();
    indicator.reset();
    module.reset();
}

void TestPollSamples::oneSampleForEachCycleAndFailedStep()
{
    panel->chbPoll()->click();
    panel->tmPollTimer();
    QCOMPARE(takeSamples(), QStringList { "good 12000 1 8 2 32769 0 @1" });

    // Cable pulled: the failed cycle and the probe that follows at once each leave a sample
    // with the last good values, not what the module would now answer.
    module->command("silence on");
    module->poke(RegCurrentValue, 13000);
    panel->tmPollTimer();
    QCOMPARE(takeSamples(),
             (QStringList { "lost 12000 1 8 2 32769 0 @2", "lost 12000 1 8 2 32769 0 @3" }));
    panel->tmLinkTimer();
    QCOMPARE(takeSamples(), QStringList { "lost 12000 1 8 2 32769 0 @4" });

    // The return reads the operating parameters, not the live values: the values held are
    // still the old ones, so only the next poll ends the outage for the trend and the file.
    module->command("silence off");
    panel->tmLinkTimer();
    QCOMPARE(takeSamples(), QStringList {});
    QVERIFY(panel->chbPoll()->isChecked());
    panel->tmPollTimer();
    QCOMPARE(takeSamples(), QStringList { "good 13000 1 8 2 32769 1 @5" });

    // A heartbeat probe of a link that is up reads nothing, so it leaves nothing.
    panel->chbPoll()->click();
    QVERIFY(panel->tmLink.enabled());
    panel->tmLinkTimer();
    QCOMPARE(takeSamples(), QStringList {});
    QCOMPARE(clockReads, 5);
}

void TestPollSamples::failedReturnStaysLost()
{
    module->command("silence on");
    panel->btPollClick();
    QCOMPARE(takeSamples(), (QStringList { "lost 0 0 0 0 0 0 @1", "lost 0 0 0 0 0 0 @2" }));

    // The probe gets through, the three tries of the parameter read do not: still lost.
    module->command("silence off");
    module->link.failNext(1, 0);
    module->link.failNext(3, 14);
    panel->tmLinkTimer();
    QCOMPARE(takeSamples(), QStringList { "lost 0 0 0 0 0 0 @3" });
    panel->tmLinkTimer();
    QCOMPARE(takeSamples(), QStringList {});
    QVERIFY(!panel->linkLost);
}

QTEST_MAIN(TestPollSamples)
#include "tst_pollsamples.moc"
