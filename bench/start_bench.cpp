// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the tool is up: on an Xvfb of its own (-noreset), a bare Qt window (barewindow) and
// VK280_View --poll against vk280-sim take turns, each started afresh. For each start: the time
// from starting the process until X reports its top-level window mapped, and for the tool until
// vk280-sim logs the first read it served. Medians over the rounds, each against the bare
// window's mapping.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The longest wait for any awaited event: the X display number or a step of a timed start.
constexpr int WaitMs = 20000;

// Returns 1 so that main can hand it back as the exit status.
int fail(const QString &what)
{
    std::fprintf(stderr, "start_bench: %s\n", qPrintable(what));
    return 1;
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values, e.g. {10, 20, 30, 40} gives 25.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asked to end first; only after 5 s without exiting is it killed and waited for.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// The X display, watched for top-level windows being mapped.
class MapWatch
{
public:
    explicit MapWatch(const QByteArray &display)
        : connection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // Substructure notification on the root delivers MapNotify for the root's children, that
        // is the top-level windows.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        // The request is flushed now so that the watch is in place before any process is started.
        xcb_flush(connection);
        ok = true;
    }
    ~MapWatch() { xcb_disconnect(connection); }
    MapWatch(const MapWatch &) = delete;
    MapWatch &operator=(const MapWatch &) = delete;

    bool isOk() const { return ok; }
    int fd() const { return xcb_get_file_descriptor(connection); }
    // Whether a window that is not a pop-up was mapped among the events waiting.
    bool mapped()
    {
        bool seen = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            // The top bit of response_type marks events sent by a client, so it is masked off.
            // Override-redirect windows (menus, tooltips, splash pop-ups) are not counted.
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY
                && !reinterpret_cast<xcb_map_notify_event_t *>(event)->override_redirect)
                seen = true;
            // Each event xcb hands over is malloc'd and must be freed here.
            free(event);
        }
        return seen;
    }

private:
    xcb_connection_t *connection;
    bool ok = false;
};

// vk280-sim's transaction log, woken by inotify as lines are added.
class LogWatch
{
public:
    explicit LogWatch(const QString &path)
        : file(path)
        , inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Usable only when the inotify instance, the open file and the watch all succeed; both the
        // open and the watch need the log to exist already.
        ok = inotify >= 0 && file.open(QIODevice::ReadOnly)
            && inotify_add_watch(inotify, QFile::encodeName(path).constData(), IN_MODIFY) >= 0;
    }
    ~LogWatch() { close(inotify); }
    LogWatch(const LogWatch &) = delete;
    LogWatch &operator=(const LogWatch &) = delete;

    bool isOk() const { return ok; }
    int fd() const { return inotify; }
    // Forgets what was logged so far.
    void skip()
    {
        // Pending inotify events are dropped so that an old write does not wake the next poll.
        drain();
        // Reading resumes at the end, so only lines written afterwards are seen.
        file.seek(file.size());
        pending.clear();
    }
    // Whether a read of registers was logged since the last call or skip().
    bool read()
    {
        drain();
        // Text after the last newline stays in `pending` until its line is complete, so a line
        // written in two pieces is judged only once, whole.
        pending += file.readAll();
        bool seen = false;
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            // The sim's log line for Modbus function 3, read holding registers.
            if (pending.left(end).contains(" fn=3 "))
                seen = true;
            pending.remove(0, end + 1);
        }
        return seen;
    }

private:
    void drain()
    {
        std::array<char, 4096> events;
        // The descriptor is non-blocking: read returns -1 once nothing is queued, which ends the
        // loop.
        while (::read(inotify, events.data(), events.size()) > 0) { }
    }

    QFile file;
    int inotify;
    QByteArray pending;
    bool ok = false;
};

struct Start
{
    double mappedMs = 0;
    double firstReadMs = 0;
};

// Starts `program`, waits for its window to be mapped and, when `awaitRead`, for the sim to log
// a read; then ends it.
std::optional<Start> timeStart(const QString &program, const QStringList &arguments,
                               const QProcessEnvironment &environment, MapWatch &windows,
                               LogWatch &log, bool awaitRead, QString &error)
{
    // Map events and log lines left from the previous start are thrown away before the clock
    // starts.
    windows.mapped();
    log.skip();
    QProcess process;
    process.setProcessEnvironment(environment);
    // Output goes to the null device so that no pipe fills and stalls the process.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const Clock::time_point started = Clock::now();
    process.start(program, arguments);
    std::optional<Clock::time_point> mapped;
    std::optional<Clock::time_point> read;
    // A start ends only when the window is mapped and, if asked for, a read has been logged.
    while (!mapped || (awaitRead && !read)) {
        std::array<pollfd, 2> fds { { { windows.fd(), POLLIN, 0 }, { log.fd(), POLLIN, 0 } } };
        const int ready = poll(fds.data(), fds.size(), WaitMs);
        // The time is taken as soon as poll returns, before the events are parsed.
        const Clock::time_point now = Clock::now();
        // Each poll waits up to WaitMs afresh; only a full wait with nothing ready, or an error,
        // gives up.
        if (ready <= 0) {
            error = QFileInfo(program).fileName()
                + QStringLiteral(" showed no window or read nothing");
            stop(process);
            return std::nullopt;
        }
        if (!mapped && windows.mapped())
            mapped = now;
        if (!read && log.read())
            read = now;
    }
    stop(process);
    // firstReadMs stays 0 when no read was awaited.
    return Start { milliseconds(*mapped - started), read ? milliseconds(*read - started) : 0 };
}

struct Xvfb
{
    QProcess process;
    QByteArray display;
    // Xvfb is stopped on every return from main, after the watches and the sim, which are declared
    // later and destroyed first.
    ~Xvfb() { stop(process); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Start-up of VK280_View against a bare Qt window, alternating on one Xvfb"));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Starts of each (default 15)."),
                                          QStringLiteral("n"), QStringLiteral("15"));
    // The other benchmarks' option, taken so that `make bench` can pass it to all.
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Not used here."), QStringLiteral("s"));
    parser.addOptions({ roundsOption, secondsOption });
    parser.process(app);
    // At least one round: text that is not a number reads as 0 and becomes 1.
    const int rounds = std::max(1, parser.value(roundsOption).toInt());

    const QDir bin(QCoreApplication::applicationDirPath());
    // All four must sit beside this program: the tool, its library, the sim and the bare window.
    for (const char *name : { "VK280_View", "libkalvex.so", "vk280-sim", "barewindow" }) {
        if (!bin.exists(QLatin1String(name)))
            return fail(bin.filePath(QLatin1String(name)) + QStringLiteral(" is missing"));
    }

    // The tool from a folder of its own, with settings that name the sim's pty: no parity,
    // which every pty takes.
    QTemporaryDir scratch;
    const QString toolFolder = scratch.filePath(QStringLiteral("tool"));
    QDir().mkpath(toolFolder);
    const QString tool = toolFolder + QStringLiteral("/VK280_View");
    const QString link = scratch.filePath(QStringLiteral("com"));
    const QString logPath = scratch.filePath(QStringLiteral("sim.log"));
    if (!QFile::copy(bin.filePath(QStringLiteral("VK280_View")), tool)
        || !QFile::copy(bin.filePath(QStringLiteral("libkalvex.so")),
                        toolFolder + QStringLiteral("/libkalvex.so")))
        return fail(QStringLiteral("cannot copy the tool to ") + toolFolder);
    {
        QFile settings(toolFolder + QStringLiteral("/VK280_View.ini"));
        if (!settings.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write the settings"));
        // Name is the path given to the sim as --link below, so the tool opens the sim's pty;
        // Parity=0 goes with a pty.
        settings.write("[Port]\nName=" + QFile::encodeName(link)
                       + "\nBaud=19200\nParity=0\n[Station]\nAddress=1\n");
    }

    Xvfb xvfb;
    // -displayfd 1 makes Xvfb write its display number to its standard output, read below.
    // -noreset keeps the server from resetting each time its last client, one started process,
    // goes; -ac turns off access control.
    xvfb.process.start(
        QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
          QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
          QStringLiteral("tcp"), QStringLiteral("-ac"), QStringLiteral("-noreset") });
    if (!xvfb.process.waitForStarted())
        return fail(QStringLiteral("Xvfb: ") + xvfb.process.errorString());
    while (!xvfb.process.canReadLine()) {
        if (!xvfb.process.waitForReadyRead(WaitMs))
            return fail(QStringLiteral("Xvfb gave no display number"));
    }
    // A line such as "99" becomes ":99".
    xvfb.display = ':' + xvfb.process.readLine().trimmed();

    QProcess sim;
    // The sim's errors pass through to ours, while its standard output stays readable: its first
    // output is taken as the sign it is ready.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(bin.filePath(QStringLiteral("vk280-sim")),
              { QStringLiteral("--link"), link, QStringLiteral("--log"), logPath });
    // The sim is stopped on every return from here on.
    const auto stopSim = qScopeGuard([&sim] { stop(sim); });
    if (!sim.waitForReadyRead(WaitMs) || !QFileInfo::exists(link))
        return fail(QStringLiteral("vk280-sim made no pty"));
    // The log is created if the sim has not made it yet, since LogWatch can only open and watch an
    // existing file.
    if (!QFileInfo::exists(logPath)) {
        QFile touched(logPath);
        if (!touched.open(QIODevice::Append))
            return fail(QStringLiteral("cannot make the sim's log"));
    }

    MapWatch windows(xvfb.display);
    if (!windows.isOk())
        return fail(QStringLiteral("cannot watch display ") + QString::fromLatin1(xvfb.display));
    LogWatch log(logPath);
    if (!log.isOk())
        return fail(QStringLiteral("cannot watch the sim's log"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.display));
    // xcb is forced and WAYLAND_DISPLAY dropped, so that every started window is mapped on this
    // Xvfb and seen by MapWatch.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // The runtime folder is owner-only, mode 0700, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString bare = bin.filePath(QStringLiteral("barewindow"));

    std::printf("Start-up on Xvfb %s, %d starts each, alternating (first of each pair swapped "
                "every round)\n",
                xvfb.display.constData(), rounds);
    std::fflush(stdout);
    std::vector<double> bareMapped, toolMapped, toolRead;
    QString error;
    // One start of each first, not counted: the disk cache and the font cache warm up.
    for (int round = -1; round < rounds; ++round) {
        // In C++, -1 % 2 is -1, so the warm-up starts the tool first; round 0 starts the bare
        // window first, round 1 the tool, and so on.
        const bool bareFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            // The bare window's turn is turn 0 in rounds where it goes first, otherwise turn 1.
            if ((turn == 0) == bareFirst) {
                // The bare window reads nothing, so only its mapping is waited for.
                const auto start = timeStart(bare, {}, environment, windows, log, false, error);
                if (!start)
                    return fail(error);
                if (round >= 0)
                    bareMapped.push_back(start->mappedMs);
            } else {
                const auto start = timeStart(tool, { QStringLiteral("--poll") }, environment,
                                             windows, log, true, error);
                if (!start)
                    return fail(error);
                if (round >= 0) {
                    toolMapped.push_back(start->mappedMs);
                    toolRead.push_back(start->firstReadMs);
                }
            }
        }
    }

    // Each row is judged against the bare window's median mapping time.
    const double base = median(bareMapped);
    struct Row
    {
        const char *what;
        double ms;
        double limit;
    };
    const std::array<Row, 3> rows { {
        { "bare window mapped", base, 0 },
        { "VK280_View window mapped", median(toolMapped), 1.2 },
        { "VK280_View first module read", median(toolRead), 1.4 },
    } };
    std::printf("\nMedian from process start, against the bare window's mapping:\n");
    for (const Row &row : rows) {
        // A limit of 0 marks the baseline row, printed without a ratio.
        if (row.limit == 0) {
            std::printf("  %-32s %7.1f ms\n", row.what, row.ms);
            continue;
        }
        // e.g. a tool mapped in 360 ms against a 300 ms base gives 1.2, which meets the 1.2
        // target.
        const double ratio = row.ms / base;
        std::printf("  %-32s %7.1f ms  %5.2f x  target <= %.1f  %s\n", row.what, row.ms, ratio,
                    row.limit, ratio <= row.limit ? "PASS" : "MISS");
    }
    return 0;
}
