// SPDX-License-Identifier: GPL-3.0-or-later
#include "modulefixture.h"

#include "link/latereply.h"
#include "link/linklibrary.h"
#include "link/linkstate.h"
#include "link/modbusparams.h"
#include "link/moduleimage.h"
#include "platform/clock.h"

#include <QTest>

ModuleFixture::ModuleFixture()
{
    // Resetting the global link settings and module image gives each fixture the start-up state,
    // whatever an earlier test left behind.
    ModbusParams = TModbusParams {};
    ModuleImage = TModuleImage {};
    BindLinkLibrary(sim::InProcessLink::entryPoints());
    LinkLibrary().init_comm("COM1", ModbusParams.Baud, ModbusParams.Parity);
    // Each wait is recorded and then moves the module's clock on by the same milliseconds, so time
    // passes without real sleeping.
    platform::SetSleepHook([this](unsigned ms) {
        sleeps.append(ms);
        module().advance(ms);
    });
    // Time on the module's clock; each fixture starts long after the failed tries of the one
    // before, so that a late reply is looked for only after a failure of its own test.
    static qint64 epoch = 0;
    // Each fixture's start lies ten windows past the previous one; with a window of W ms, the
    // first clock reads 10W plus the module's time, the next 20W plus it.
    epoch += 10 * LateReplyWindowMs;
    platform::SetSteadyClockHook([this, start = epoch] { return start + qint64(module().now()); });
    // Dropping the calls made while binding and opening the port leaves transactions and timeouts
    // empty at the start of the test.
    clear();
}

ModuleFixture::~ModuleFixture()
{
    platform::SetSleepHook({});
    platform::SetSteadyClockHook({});
    SetLinkStateSink({});
    BindLinkLibrary({});
}

void ModuleFixture::command(const std::string &line)
{
    const std::string answer = link.command(line);
    // rfind at position 0 matches only an answer that begins with "error".
    QVERIFY2(answer.rfind("error", 0) != 0, answer.c_str());
}

void ModuleFixture::poke(quint16 reg, quint16 value)
{
    QVERIFY(module().poke(reg, value));
}

QStringList ModuleFixture::transactions() const
{
    QStringList result;
    for (const sim::LinkCall &call : link.invokes()) {
        // Function 3 becomes R, 16 becomes W and any other F with its number; e.g. a read of 3
        // registers from 1024 gives "R1024x3".
        const QString kind = call.function == 3 ? QStringLiteral("R")
            : call.function == 16               ? QStringLiteral("W")
                                                : QStringLiteral("F%1").arg(call.function);
        result.append(kind + QStringLiteral("%1x%2").arg(call.first).arg(call.count));
    }
    return result;
}

QList<int> ModuleFixture::timeouts() const
{
    QList<int> result;
    for (const sim::LinkCall &call : link.calls()) {
        if (call.kind == sim::LinkCall::Kind::SetTout)
            result.append(call.timeout);
    }
    return result;
}

void ModuleFixture::clear()
{
    link.clearCalls();
    sleeps.clear();
}
