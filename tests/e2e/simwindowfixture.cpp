// SPDX-License-Identifier: GPL-3.0-or-later
#include "simwindowfixture.h"

#include "link/linklibrary.h"
#include "link/moduleimage.h"
#include "platform/clock.h"

#include "showwindow.h"

#include <QFile>
#include <QTest>

namespace {

// The library beside the test executable, bound once per process as the tool binds it at
// start-up. Why it did not bind, in the message the tool showed; nothing when it did.
std::optional<QString> BindLibraryOnce()
{
    static const std::optional<QString> failure = [] {
        const MessageBoxes boxes;
        return LoadLinkLibrary() ? std::nullopt : std::optional(boxes.texts().join(u'|'));
    }();
    return failure;
}

} // namespace

SimWindowFixture::SimWindowFixture()
    : bindFailure(BindLibraryOnce())
    , sim(dir.path())
{
    qputenv("KALVEX_COM1", QFile::encodeName(sim.linkPath()));
    platform::SetSleepHook([this](unsigned ms) { sleeps.append(ms); });
    ModuleImage = TModuleImage {};
}

SimWindowFixture::~SimWindowFixture()
{
    window.reset();
    platform::SetSleepHook({});
    qunsetenv("KALVEX_COM1");
}

bool SimWindowFixture::start()
{
    if (bindFailure) {
        error = QStringLiteral("libkalvex did not bind: ") + *bindFailure;
        return false;
    }
    if (!sim.start()) {
        error = sim.errorString();
        return false;
    }
    return showWindow();
}

bool SimWindowFixture::showWindow()
{
    window.reset();
    window = std::make_unique<TfrmMain>();
    if (ShowMainWindow(*window))
        return true;
    error = QStringLiteral("the main window did not start up");
    return false;
}

void SimWindowFixture::command(const QString &line) const
{
    QCOMPARE(sim.control(line), QStringLiteral("ok"));
}
