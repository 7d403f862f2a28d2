// SPDX-License-Identifier: GPL-3.0-or-later
// One vk280-sim process on a pty of its own, for end-to-end tests and benchmarks.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

class SimProcess
{
public:
    // The sim's link, control socket and log are placed in `workDir`, which must exist.
    explicit SimProcess(const QString &workDir);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Whether the next start passes --log (on by default; benchmarks leave it off).
    void setLogging(bool on) { m_logging = on; }
    // Starts the sim with --link, --control, --log (when logging) and `extraArguments`; waits until
    // it has printed its pty and its control socket answers. False (see errorString) if not.
    bool start(const QStringList &extraArguments = {});
    // SIGTERM, then SIGKILL if it does not end soon. Safe to call when not running. The exit
    // code when it ended by itself on SIGTERM; nothing when it had to be killed or was not
    // running.
    std::optional<int> stop();
    // Stops the sim and starts a new one with the arguments of the last start, on the same link
    // path (now naming a new pty), control socket and log (which starts afresh): the module's
    // port gone and made again, as when the adapter is pulled and plugged back.
    bool restart();
    bool isRunning() const;

    QString linkPath() const { return m_linkPath; }
    QString ptyPath() const { return m_ptyPath; }
    // The tool's port names of the sim's gateways (started with --tcp or --rtu-tcp), in the
    // order the sim printed them: "tcp:127.0.0.1:PORT", "rtu-tcp:127.0.0.1:PORT".
    QStringList networkNames() const { return m_networkNames; }
    QString logPath() const { return m_logPath; }
    QString controlPath() const { return m_controlPath; }
    QProcess &process() { return m_process; }
    QString errorString() const { return m_error; }

    // Sends one line command on the control socket; its answer line ("ok", "error: ...", a
    // value), or an "error: ..." of our own when the socket does not answer.
    QString control(const QString &command) const;
    // The transaction log written so far, one line per transaction.
    QStringList logLines() const;
    // The transactions of the log from line `from` on, as words: "R1024x3" for a read,
    // "W272x3=200,1,2" for a write with its values, "-" added when no reply went out and "!N"
    // when exception N did.
    QStringList transactions(qsizetype from = 0) const;

private:
    QProcess m_process;
    QString m_linkPath;
    QString m_controlPath;
    QString m_logPath;
    QString m_ptyPath;
    QStringList m_networkNames;
    QString m_error;
    QStringList m_extraArguments;
    bool m_logging = true;
};
