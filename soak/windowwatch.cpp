// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowwatch.h"

#include "app/frmmain.h"
#include "link/commerror.h"
#include "link/moduleimage.h"
#include "link/traffic.h"
#include "monitor/pollpanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {
// The status label's text that isGreen compares against; any other text counts as not green.
const QString LinkPresent = QStringLiteral("Связь присутствует");
// Only the first five wrong readings are described; the rest are only counted.
constexpr qsizetype WrongReadingsKept = 5;
// Ready, busy, polling its slaves.
constexpr quint16 LastModemState = 2;
} // namespace

// findChild gives null for a missing widget; startPolling then refuses to start, and the other
// methods rely on it having succeeded.
WindowWatch::WindowWatch(TfrmMain &window, soak::SoakShared &shared, const soak::Bounds &bounds)
    : m_panel(window.pollPanel())
    , m_period(window.findChild<QLineEdit *>(QStringLiteral("edPoll")))
    , m_current(window.findChild<QLineEdit *>(QStringLiteral("edInputCurrent")))
    , m_linkText(window.findChild<QLabel *>(QStringLiteral("lbConnectionStatus")))
    , m_shared(shared)
    , m_bounds(bounds)
{
    // A tick that came too late is dropped by the timer without a poll: it read nothing, and the
    // module image still holds the last cycle's values.
    QObject::connect(&m_panel->tmPoll, &Timer::timeout, [this] { m_polled = true; });
    // Whether the module sent anything during a handler: a cycle against a module that answers
    // nothing is bounded by its tries, one that met replies (late, broken or slow) is not.
    SetTrafficSink([this](const TrafficRecord &record) {
        // No answer and device failure mean the module sent nothing; any other record marks the
        // current event as answered.
        if (record.code != LinkNoAnswer && record.code != LinkDeviceFailure)
            m_answered = true;
    });
}

WindowWatch::~WindowWatch()
{
    // The sink captures this, so it is cleared before the watcher is gone.
    SetTrafficSink({});
}

bool WindowWatch::startPolling(int periodMs)
{
    if (!m_period || !m_current || !m_linkText)
        return false;
    m_period->setText(QString::number(periodMs));
    // Enter is sent directly to the field so its key handler takes the new period as if it were
    // typed.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(m_period, &enter);
    if (!m_panel->cbUseHotlink()->isChecked())
        m_panel->cbUseHotlink()->click();
    if (!m_panel->chbPoll()->isChecked())
        m_panel->chbPoll()->click();
    // A non-zero progress time arms the watchdog's quiet check, which ignores 0.
    m_shared.lastProgressMs = soak::NowMs();
    // Success is read back rather than assumed from the clicks: the timer must hold the period and
    // be running.
    return m_panel->tmPoll.interval() == periodMs && isPolling()
        && m_panel->cbUseHotlink()->isChecked();
}

void WindowWatch::begin(QObject *receiver)
{
    // Timer events are told apart by the receiver's parent: one owned by tmPoll is a poll tick,
    // one owned by tmLink is a supervision step.
    const QObject *owner = receiver->parent();
    if (owner == &m_panel->tmPoll)
        m_handler = soak::Handler::Poll;
    else if (owner == &m_panel->tmLink)
        m_handler = soak::Handler::Supervision;
    else
        m_handler = soak::Handler::Other;
    m_polled = false;
    m_shared.busySinceMs = soak::NowMs();
    m_shared.busyHandler = int(m_handler);
    // The registers are read at the start so that checkReadings can tell whether the driver
    // changed them during the cycle.
    m_moduleFlags = m_shared.moduleFlags;
    m_slaveMask = m_shared.slaveMask;
    m_currentValue = m_shared.currentValue;
    m_answered = false;
    m_started = std::chrono::steady_clock::now();
}

void WindowWatch::end()
{
    const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - m_started)
                                .count();
    // A poll tick that the timer dropped did not poll, so it is timed as another event.
    if (m_handler == soak::Handler::Poll && !m_polled)
        m_handler = soak::Handler::Other;
    const auto handler = std::size_t(m_handler);
    const auto fault = std::size_t(m_shared.activeFault.load());
    m_times.longestUs[handler] = std::max(m_times.longestUs[handler], us);
    m_times.longestByFaultUs[fault] = std::max(m_times.longestByFaultUs[fault], us);
    ++m_times.count[handler];
    const bool polling = isPolling();
    const bool green = isGreen();
    const bool poll = m_handler == soak::Handler::Poll;
    // A module that answers nothing fails a cycle at its first read; on a slow or garbled line
    // some tries were answered, each as slowly as a completed cycle's.
    const bool deadModule = !m_answered;
    if (poll && !polling && deadModule)
        m_times.longestDeadModulePollUs = std::max(m_times.longestDeadModulePollUs, us);
    // A poll that left polling on gets completedMs, a failed poll that met some reply gets
    // failedSlowMs, and a failed poll with no reply or any other handler gets failedMs; bounds are
    // in ms and times in µs, hence the factor 1000.
    std::int64_t boundMs = m_bounds.failedMs;
    if (poll && polling)
        boundMs = m_bounds.completedMs;
    else if (poll && !deadModule)
        boundMs = m_bounds.failedSlowMs;
    if (us > boundMs * 1000)
        ++m_times.overBound;

    if (m_handler == soak::Handler::Poll) {
        if (polling) {
            ++m_shared.cycles;
            checkReadings();
            // A recovery is counted once per loss, at the first completed cycle that also shows
            // the link label green.
            if (m_lost && green) {
                ++m_shared.recoveries;
                m_lost = false;
            }
        } else {
            ++m_shared.failedCycles;
            m_lost = true;
        }
        noteProgress();
    } else if (m_handler == soak::Handler::Supervision) {
        ++m_shared.supervisionSteps;
        noteProgress();
    }
    // Published after the counters, and busyHandler goes back to -1 so the watchdog sees the
    // thread waiting for events.
    m_shared.polling = polling;
    m_shared.green = green;
    m_shared.shownCurrent = shownCurrent();
    m_shared.busyHandler = -1;
}

bool WindowWatch::isPolling() const
{
    return m_panel->chbPoll()->isChecked() && m_panel->tmPoll.isActive();
}

bool WindowWatch::isGreen() const
{
    return m_linkText->text() == LinkPresent;
}

int WindowWatch::shownCurrent() const
{
    bool ok = false;
    const int value = m_current->text().toInt(&ok);
    // -1 stands for a field that holds no integer.
    return ok ? value : -1;
}

void WindowWatch::noteProgress()
{
    const std::int64_t now = soak::NowMs();
    // The gap since the previous progress, cycle or step alike, feeds the longest quiet stretch.
    m_times.longestQuietMs = std::max(m_times.longestQuietMs, now - m_shared.lastProgressMs);
    m_shared.lastProgressMs = now;
}

void WindowWatch::checkReadings()
{
    // A value the driver changed while the cycle ran may be either; it is not judged.
    const auto held = [](int atStart, int now) {
        // A value is judged only if it was known (non-negative) at the start and is still the same
        // now.
        return atStart >= 0 && atStart == now;
    };
    QStringList wrong;
    if (held(m_moduleFlags, m_shared.moduleFlags) && ModuleImage.moduleFlags != m_moduleFlags)
        wrong.append(QStringLiteral("module flags %1 (module %2)")
                         .arg(ModuleImage.moduleFlags)
                         .arg(m_moduleFlags));
    if (held(m_currentValue, m_shared.currentValue) && ModuleImage.currentValue != m_currentValue)
        wrong.append(QStringLiteral("current %1 (module %2)")
                         .arg(ModuleImage.currentValue)
                         .arg(m_currentValue));
    if (held(m_slaveMask, m_shared.slaveMask) && ModuleImage.slaveStatus != m_slaveMask)
        wrong.append(QStringLiteral("HART slaves %1 (module %2)")
                         .arg(ModuleImage.slaveStatus)
                         .arg(m_slaveMask));
    // A modem state above 2 is out of range and counts as wrong whatever the driver published.
    if (ModuleImage.modemState > LastModemState)
        wrong.append(QStringLiteral("HART modem state %1").arg(ModuleImage.modemState));
    if (wrong.isEmpty())
        return;
    // A cycle with several wrong values counts once.
    ++m_wrongReadings;
    if (m_wrongReadingTexts.size() < WrongReadingsKept)
        m_wrongReadingTexts.append(
            QStringLiteral("cycle %1 during %2: %3")
                .arg(m_shared.cycles.load())
                .arg(QLatin1String(soak::FaultName(m_shared.activeFault)), wrong.join(", ")));
}
