// vk280-sim as a child process, and a raw RTU client on its pty: for the tests of the
// executable itself, below any link library.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

class SimRunner
{
public:
    // Links, socket and log go to `workDir`.
    explicit SimRunner(const QString &workDir);
    ~SimRunner();
    SimRunner(const SimRunner &) = delete;
    SimRunner &operator=(const SimRunner &) = delete;

    // Starts with --link, --control, --log and `extra`; true once the pty line is printed and
    // the link and the socket are there.
    bool start(const QStringList &extra = {});
    // SIGTERM and wait; the exit code, or nothing if it had to be killed or was not running.
    std::optional<int> stop();

    QString firstLine() const { return m_firstLine; }
    QString linkPath() const { return m_link; }
    QString controlPath() const { return m_control; }
    QString logPath() const { return m_log; }
    QStringList logLines() const;
    QString control(const QString &command) const;
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_link;
    QString m_control;
    QString m_log;
    QString m_firstLine;
};

// The pty opened raw, as a serial Modbus master opens its port.
class PtyClient
{
public:
    explicit PtyClient(const QString &path);
    ~PtyClient();
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Sends the frame with its CRC appended.
    void send(const QByteArray &frameWithoutCrc);
    void sendRaw(const QByteArray &bytes);
    // Whatever arrives until `length` bytes are in or `timeoutMs` has passed.
    QByteArray receive(int length, int timeoutMs);

private:
    int m_fd = -1;
};

QByteArray withCrc(const QByteArray &frame);
