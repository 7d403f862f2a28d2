// SPDX-License-Identifier: GPL-3.0-or-later
// The start the poll benchmarks share: how long they run, read from the command line, and the
// tool's main window polling vk280-sim on a pty.
#pragma once

#include "pollwindow.h"
#include "simprocess.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QCommandLineParser;
class QCoreApplication;

// Draws offscreen unless QT_QPA_PLATFORM says otherwise; called before the application object.
void PreferOffscreen();

// Says on stderr, after the program's name, what stopped the benchmark; the exit code for it.
int BenchFailure(const QString &what);

struct RunLength
{
    int rounds;
    double seconds;
};

// Reads the command line with --help, --rounds (default 5, at least 1), --seconds (default 1, at
// least 0.1) and the benchmark's own `more` options, which the caller then reads from `parser`.
// `rounds` and `seconds` say what they cover in this benchmark; the defaults are added to them.
RunLength readRunLength(QCommandLineParser &parser, const QCoreApplication &app,
                        const QString &description, const QString &rounds, const QString &seconds,
                        const QList<QCommandLineOption> &more = {});

// Starts `sim` with `arguments` and without its transaction log, the input at 12 mA; what
// failed, or nothing.
std::optional<QString> startQuietSim(SimProcess &sim, const QStringList &arguments = {});

// The tool's main window polling vk280-sim, started as the tool starts from a folder without
// settings (its own link library bound from the folder of this executable, the port defaults:
// COM1 on the sim's pty), or with one that names the sim's Modbus TCP gateway as its port. The
// message boxes are caught for as long as the window lives.
class PollRig
{
public:
    enum class Port { Com1, ModbusTcp };

    PollRig() = default;
    ~PollRig();
    PollRig(const PollRig &) = delete;
    PollRig &operator=(const PollRig &) = delete;

    // Binds the link library, starts the sim in `simFolder` of a temporary folder (with a
    // Modbus TCP gateway on a free loopback port for Port::ModbusTcp) and shows the window on
    // `port`; what failed, or nothing. A box shown by then counts as a failure.
    std::optional<QString> start(const QString &simFolder, Port port = Port::Com1);
    // Makes `name` in the temporary folder; its path, or an empty string when it cannot.
    QString makeFolder(const QString &name) const;
    // A path in the temporary folder, which holds the tool's executable as the window sees it.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    SimProcess &sim() { return *m_sim; }
    PollWindow &window() { return *m_window; }

private:
    QStringList m_boxes;
    QTemporaryDir m_dir;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<PollWindow> m_window;
};
