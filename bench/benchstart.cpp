// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchstart.h"

#include "link/linklibrary.h"
#include "platform/executable.h"
#include "platform/messagebox.h"
#include "platform/settingsfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <exception>

// qEnvironmentVariableIsEmpty is also true for a variable set to an empty string, so that case
// draws offscreen too.
void PreferOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int BenchFailure(const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(what));
    return 1;
}

// process() answers --help and stops the program itself. Text that is not a number reads as 0 and
// is raised to the minimum, so "--rounds abc" runs one round.
RunLength readRunLength(QCommandLineParser &parser, const QCoreApplication &app,
                        const QString &description, const QString &rounds, const QString &seconds,
                        const QList<QCommandLineOption> &more)
{
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addOption({ "rounds", rounds + " (default 5)", "n", "5" });
    parser.addOption({ "seconds", seconds + " (default 1)", "s", "1" });
    parser.addOptions(more);
    parser.process(app);
    return { std::max(1, parser.value("rounds").toInt()),
             std::max(0.1, parser.value("seconds").toDouble()) };
}

// Logging is turned off before start. The reply to the "input 12" control command is not checked.
std::optional<QString> startQuietSim(SimProcess &sim, const QStringList &arguments)
{
    sim.setLogging(false);
    if (!sim.start(arguments))
        return sim.errorString();
    sim.control("input 12");
    return std::nullopt;
}

// After the body, members go in reverse declaration order: the sim object, then the temporary
// folder, then the list of boxes.
PollRig::~PollRig()
{
    // The window goes first, so that a box its closing shows is still caught; the hook then goes
    // with the list it fills.
    m_window.reset();
    platform::SetMessageBoxHook({});
}

std::optional<QString> PollRig::start(const QString &simFolder, Port port)
{
    if (!LoadLinkLibrary())
        return "the link library cannot be bound";
    // Each box is answered with its default button, so none waits for a click, and its text is
    // kept for start to report.
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest &request) {
        m_boxes.append(request.text);
        return request.defaultButton;
    });

    const QString simPath = makeFolder(simFolder);
    if (simPath.isEmpty())
        return "no temporary directory";
    // No settings file there: the window starts with the defaults, port COM1.
    platform::OverrideExecutablePath(m_dir.filePath("VK280_View"));

    m_sim = std::make_unique<SimProcess>(simPath);
    const bool gateway = port == Port::ModbusTcp;
    if (const auto failure
        = startQuietSim(*m_sim, gateway ? QStringList { "--tcp", "0" } : QStringList {}))
        return failure;
    // COM1 is pointed at the sim's link path before the window is made.
    qputenv("KALVEX_COM1", QFile::encodeName(m_sim->linkPath()));
    if (gateway) {
        // The settings file the port dialog leaves when "Сеть…" chose the gateway.
        try {
            // value(0) gives an empty name when the sim reports no gateway. A write that throws
            // becomes the returned failure.
            platform::WriteToolSettings({ { QStringLiteral("Port"), QStringLiteral("Name"),
                                            m_sim->networkNames().value(0) } });
        } catch (const std::exception &error) {
            return "the settings file cannot be written: " + QString::fromLocal8Bit(error.what());
        }
    }

    m_window = std::make_unique<PollWindow>();
    if (!m_window->isShown())
        return "the main window was not shown";
    // Any box caught while the window started fails the start, with all texts joined by " | ".
    if (!m_boxes.isEmpty())
        return "the window showed: " + m_boxes.join(" | ");
    return std::nullopt;
}

// An empty string means the temporary folder is invalid or mkpath failed. A folder that already
// exists counts as made.
QString PollRig::makeFolder(const QString &name) const
{
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(name))
        return {};
    return m_dir.filePath(name);
}
