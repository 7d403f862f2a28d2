// SPDX-License-Identifier: GPL-3.0-or-later
// vk280-sim as a program: its pty, command line, control socket, log and EEPROM file, driven
// by a raw RTU client (no link library in between).
#include "ptyclient.h"
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Long enough for a reply on a pty to have arrived; waited only where none must come.
constexpr int NoReplyMs = 100;
constexpr int ReplyMs = 2000;

// Each int keeps only its low 8 bits through char(), so callers split wider values themselves, as
// first >> 8 and first & 0xFF do.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// No CRC is added here: callers hand the frame to send or wrap it in withCrc for sendRaw. Example:
// readRequest(1, 1024, 3) gives 01 03 04 00 00 03.
QByteArray readRequest(int station, int first, int count)
{
    return bytes({ station, 3, first >> 8, first & 0xFF, count >> 8, count & 0xFF });
}

// The count's high byte is always written as 0 and the byte count as count * 2, so frames stay
// well formed only for small counts. Example: writeRequest(1, 272, {20, 1, 0}) gives 01 10 01 10
// 00 03 06 00 14 00 01 00 00.
QByteArray writeRequest(int station, int first, const QList<int> &values)
{
    const int count = int(values.size());
    QByteArray frame = bytes({ station, 16, first >> 8, first & 0xFF, 0, count, count * 2 });
    for (int value : values)
        frame += bytes({ value >> 8, value & 0xFF });
    return frame;
}

// Function code with bit 0x80 set, then the exception code: exceptionReply(1, 16, 2) is 01 90 02
// before withCrc.
QByteArray exceptionReply(int station, int function, int code)
{
    return withCrc(bytes({ station, function | 0x80, code }));
}

// Station, function 3, byte count twice the number of values, then each value high byte first:
// readReply(1, {18}) is 01 03 02 00 12 before withCrc.
QByteArray readReply(int station, const QList<int> &values)
{
    QByteArray frame = bytes({ station, 3, int(values.size()) * 2 });
    for (int value : values)
        frame += bytes({ value >> 8, value & 0xFF });
    return withCrc(frame);
}

// Random bytes, the same on every run.
QByteArray noise(qsizetype length)
{
    // A fixed seed gives the same bytes on every run, so a failure after noise can be repeated.
    std::mt19937 random(7280);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray result(length, Qt::Uninitialized);
    for (char &c : result)
        c = char(byte(random));
    return result;
}

// A pause longer than the sim's silent interval (about 2 ms at 19200 baud).
constexpr int PauseMs = 20;
// How long a reply may take after a flood of noise: far more than the sim ever needs.
constexpr int AfterNoiseReplyMs = 10000;

QByteArray writeReply(int station, int first, int count)
{
    // Echoes station, function 16, first register and count, which is the reply the tests expect
    // after any accepted write.
    return withCrc(bytes({ station, 16, first >> 8, first & 0xFF, count >> 8, count & 0xFF }));
}

// Sends `request` on a connection of its own to 127.0.0.1:`port`; whatever comes back until
// `length` bytes are in, the server closes or ReplyMs has passed.
QByteArray exchangeOnLoopback(quint16 port, const QByteArray &request, qsizetype length)
{
    // Any failure to open, connect or send leaves the reply empty, and the compare at the call
    // site shows it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        && send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        // One deadline covers the whole reply. Once it expires, remainingTime gives 0, poll
        // returns 0 and the loop ends with what has arrived.
        const QDeadlineTimer deadline(ReplyMs);
        while (reply.size() < length) {
            pollfd entry { fd, POLLIN, 0 };
            char buffer[64];
            if (poll(&entry, 1, int(deadline.remainingTime())) <= 0)
                break;
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            // 0 means the server closed the connection, so a shorter reply ends the loop without
            // waiting out ReplyMs.
            if (got <= 0)
                break;
            reply.append(buffer, got);
        }
    }
    close(fd);
    return reply;
}

} // namespace

class TestVk280Sim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void printsItsPtyAndCleansUpOnSigterm();
    void answersItsStationOnly();
    void modulesShareTheLineEachAtItsSpeed();
    void servesClientsThatComeAndGo();
    void refusesWhatTheModuleRefuses();
    void findsARequestBehindNoise();
    void answersTheRequestAfterOtherBytes_data();
    void answersTheRequestAfterOtherBytes();
    void answersAfterAStreamOfNoise();
    void endsOnSigtermWhileNoiseStreams();
    void servesARequestThatCameDuringAHeldReply();
    void lateReplyLeavesAfterTheNextOne();
    void logFollowsTheDocumentedPattern();
    void restartBringsTheStoredStation();
    void keepsItsEepromAcrossRuns();
    void refusesADamagedEepromFile();
    void baudTimingHoldsRepliesBack();
    void badCommandLines_data();
    void badCommandLines();
    void helpAnswers_data();
    void helpAnswers();
    void servesAGatewayWithoutALink_data();
    void servesAGatewayWithoutALink();

private:
    // replyLength counts the whole reply as the expected frame holds it. A short or late reply
    // comes back shorter, and the compare shows the difference.
    QByteArray transact(PtyClient &client, const QByteArray &request, int replyLength)
    {
        client.send(request);
        return client.receive(replyLength, ReplyMs);
    }
    // Whatever comes back within a round trip's time; nothing, where the module must be silent.
    QByteArray unanswered(PtyClient &client, const QByteArray &request)
    {
        client.send(request);
        // Waits for a single byte for only NoReplyMs, so a silent module costs 100 ms rather than
        // ReplyMs.
        return client.receive(1, NoReplyMs);
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SimProcess> sim;
};

// Each test function gets a fresh directory and simulator, so no EEPROM file, log or link is
// carried between tests.
void TestVk280Sim::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    sim = std::make_unique<SimProcess>(dir->path());
}

void TestVk280Sim::cleanup()
{
    // Released in reverse of creation: sim was built from dir's path, so it goes first.
    sim.reset();
    dir.reset();
}

void TestVk280Sim::printsItsPtyAndCleansUpOnSigterm()
{
    QVERIFY(sim->start());
    QVERIFY2(sim->ptyPath().startsWith("/dev/pts/"), qPrintable(sim->ptyPath()));
    QCOMPARE(QFileInfo(sim->linkPath()).symLinkTarget(), sim->ptyPath());

    // stop yields the exit code as an optional. The checks after it show that a clean exit removes
    // the link and the control socket but keeps the log.
    QCOMPARE(sim->stop(), std::optional<int>(0));
    QVERIFY(!QFileInfo(sim->linkPath()).isSymLink());
    QVERIFY(!QFileInfo::exists(sim->controlPath()));
    QVERIFY(QFileInfo::exists(sim->logPath()));
}

void TestVk280Sim::answersItsStationOnly()
{
    QVERIFY(sim->start({ "--station", "9" }));
    PtyClient client(sim->linkPath());
    QVERIFY(client.isOpen());
    // Only station 9 is configured, so a read to station 1 draws no bytes.
    QCOMPARE(unanswered(client, readRequest(1, 1024, 3)), QByteArray());

    QCOMPARE(sim->control("set 1026 0x4E20"), "ok");
    QCOMPARE(sim->control("adc-error on"), "ok");
    const QByteArray reply = transact(client, readRequest(9, 1024, 3), 11);
    // 11 bytes: station 9, function 3, byte count 6, then three words, the last being the 0x4E20
    // set through the control socket.
    QCOMPARE(reply.toHex(), withCrc(QByteArray::fromHex("090306001000004e20")).toHex());
    // One line, for the read to station 9: the unanswered request to station 1 left no log entry.
    QCOMPARE(sim->logLines().size(), 1);
}

void TestVk280Sim::modulesShareTheLineEachAtItsSpeed()
{
    // Station 1 answers at any speed, as a lone module does; 17 only at its own 9600 baud.
    QVERIFY(sim->start({ "--station", "1", "--station", "17:9600:odd" }));
    PtyClient client(sim->linkPath());
    QVERIFY(client.setSpeed(B19200));
    // At 19200 baud only station 1 replies, and 17 stays silent because it runs only at 9600.
    QCOMPARE(transact(client, readRequest(1, 258, 2), 9), readReply(1, { 192, 2 }));
    QCOMPARE(unanswered(client, readRequest(17, 258, 2)), QByteArray());

    QVERIFY(client.setSpeed(B9600));
    QCOMPARE(transact(client, readRequest(17, 257, 3), 11), readReply(17, { 17, 96, 1 }));
    QCOMPARE(transact(client, readRequest(1, 0, 1), 7), readReply(1, { 18 }));
    QCOMPARE(unanswered(client, readRequest(2, 0, 1)), QByteArray());

    // The control socket reaches the first module.
    QCOMPARE(sim->control("set 1026 777"), "ok");
    // Station 17's register 1026 still holds 12000 while station 1's now reads 777, so "set"
    // changed only the first module.
    QCOMPARE(transact(client, readRequest(17, 1026, 1), 7), readReply(17, { 12000 }));
    QCOMPARE(transact(client, readRequest(1, 1026, 1), 7), readReply(1, { 777 }));
    QVERIFY(sim->logLines().last().contains("station=1 fn=3 first=1026"));
}

void TestVk280Sim::servesClientsThatComeAndGo()
{
    QVERIFY(sim->start());
    // Each round opens and closes a new pty client, and the sim must keep serving. The writes put
    // 100, 200 and 300 into 272, so the last one wins.
    for (int round = 0; round < 3; ++round) {
        PtyClient client(sim->linkPath());
        QVERIFY(client.isOpen());
        QCOMPARE(transact(client, writeRequest(1, 272, { 100 * (round + 1), 0, 1 }), 8),
                 writeReply(1, 272, 3));
    }
    QCOMPARE(sim->control("get 272"), "300");
}

void TestVk280Sim::refusesWhatTheModuleRefuses()
{
    QVERIFY(sim->start());
    PtyClient client(sim->linkPath());
    QCOMPARE(transact(client, writeRequest(1, 0, { 18 }), 5), exceptionReply(1, 16, 2));
    // A second value the module does not accept makes the whole write fail with exception 4.
    QCOMPARE(transact(client, writeRequest(1, 1, { 5, 0x4125 }), 5), exceptionReply(1, 16, 4));
    QCOMPARE(transact(client, QByteArray::fromHex("01050001ff00"), 5), exceptionReply(1, 5, 1));
    // A byte count that disagrees with the count.
    QByteArray bad = writeRequest(1, 272, { 10, 0, 0 });
    // Byte 6 is the byte count: set to 4 while the count field says 3. chop(2) drops the third
    // value so 4 data bytes remain, which still draws exception 3.
    bad[6] = 4;
    bad.chop(2);
    QCOMPARE(transact(client, bad, 5), exceptionReply(1, 16, 3));
    // 272 still holds 1000, the value reads see before any write, so none of the refused writes
    // stored anything.
    QCOMPARE(sim->control("get 272"), "1000");
}

void TestVk280Sim::findsARequestBehindNoise()
{
    QVERIFY(sim->start());
    PtyClient client(sim->linkPath());
    // Two stray bytes sit in front of a valid write in one send. The sim must drop them and still
    // find the frame behind them.
    client.sendRaw(QByteArray::fromHex("55aa") + withCrc(writeRequest(1, 272, { 20, 1, 0 })));
    QCOMPARE(client.receive(8, ReplyMs), writeReply(1, 272, 3));
    QCOMPARE(sim->control("get 272"), "20");
    const QStringList log = sim->logLines();
    // Two entries: the discarded 55aa, then the accepted write.
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[0].endsWith("discarded=bad-crc bytes=55aa"), qPrintable(log[0]));
}

void TestVk280Sim::answersTheRequestAfterOtherBytes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<QByteArray>("firstReply"); // to `before`, ahead of the read's reply

    // Function 5 is refused with exception 1, so a well-formed frame of it draws its own reply
    // ahead of the read's.
    const QByteArray otherFunction = withCrc(QByteArray::fromHex("01050001ff00"));
    QTest::newRow("another function, then the read at once")
        << otherFunction << false << exceptionReply(1, 5, 1);
    QTest::newRow("another function, a pause, the read")
        << otherFunction << true << exceptionReply(1, 5, 1);
    // A broken CRC gets no reply at all, only the read is answered.
    QTest::newRow("another function with a bad CRC, then the read at once")
        << QByteArray::fromHex("01050001ff001234") << false << QByteArray();
    // The first 4 bytes of a read, then a pause longer than the silent interval, so the fragment
    // is dropped before the full read arrives.
    QTest::newRow("half a read, a pause, the read")
        << withCrc(readRequest(1, 272, 1)).left(4) << true << QByteArray();
    QTest::newRow("noise, then the read at once")
        << QByteArray::fromHex("55aa") << false << QByteArray();
}

void TestVk280Sim::answersTheRequestAfterOtherBytes()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, pause);
    QFETCH(QByteArray, firstReply);
    QVERIFY(sim->start());
    PtyClient client(sim->linkPath());
    const QByteArray read = withCrc(readRequest(1, 272, 1));
    // With pause the two parts go out as separate frames. Without it, they reach the pty back to
    // back, and the sim must split them itself.
    if (pause) {
        QVERIFY(client.sendRaw(before));
        QThread::msleep(PauseMs);
        QVERIFY(client.sendRaw(read));
    } else {
        QVERIFY(client.sendRaw(before + read));
    }
    // firstReply is empty for rows whose leading bytes deserve no answer, so only the read's reply
    // is expected.
    const QByteArray expected = firstReply + readReply(1, { 1000 });
    QCOMPARE(client.receive(int(expected.size()), ReplyMs).toHex(), expected.toHex());
}

void TestVk280Sim::answersAfterAStreamOfNoise()
{
    QVERIFY(sim->start());
    PtyClient client(sim->linkPath());
    // 32 KiB of noise, then a pause, so the read starts after silence as a frame of its own.
    QVERIFY(client.sendRaw(noise(32 * 1024)));
    QThread::msleep(PauseMs);
    client.send(readRequest(1, 272, 1));
    const QByteArray expected = readReply(1, { 1000 });
    QCOMPARE(client.receive(int(expected.size()), AfterNoiseReplyMs).toHex(), expected.toHex());
    const QStringList log = sim->logLines();
    QVERIFY(!log.isEmpty());
    // The last log entry must be the read, however many entries the noise produced.
    QVERIFY2(log.last().contains("fn=3 first=272 count=1 result=ok"), qPrintable(log.last()));
}

void TestVk280Sim::endsOnSigtermWhileNoiseStreams()
{
    QVERIFY(sim->start());
    std::atomic<bool> streaming = true;
    std::atomic<qsizetype> streamed = 0;
    // The writer runs on its own thread so it keeps filling the pty while the main thread stops
    // the sim. It ends when streaming is cleared or sendRaw returns false.
    std::thread writer([&, path = sim->linkPath()] {
        PtyClient client(path);
        const QByteArray chunk = noise(4096);
        while (streaming && client.sendRaw(chunk))
            streamed += chunk.size();
    });
    QDeadlineTimer deadline(AfterNoiseReplyMs);
    // Waits until 256 KiB has gone out, or the deadline passes, so the stop lands while noise is
    // still flowing.
    while (streamed < 256 * 1024 && !deadline.hasExpired())
        QThread::msleep(5);
    // Taken before stop, since the writer keeps adding afterwards. streaming is cleared only after
    // stop returns, so noise flows during the whole shutdown.
    const qsizetype streamedBeforeStop = streamed;
    const std::optional<int> exitCode = sim->stop();
    streaming = false;
    writer.join();
    QVERIFY2(streamedBeforeStop >= 256 * 1024, qPrintable(QString::number(streamedBeforeStop)));
    QCOMPARE(exitCode, std::optional<int>(0));
}

void TestVk280Sim::servesARequestThatCameDuringAHeldReply()
{
    QVERIFY(sim->start());
    // "delay 200" holds each reply for 200 ms, so the second request arrives 20 ms later, while
    // the first reply is still held.
    QCOMPARE(sim->control("delay 200"), "ok");
    PtyClient client(sim->linkPath());
    client.send(readRequest(1, 272, 1));
    QThread::msleep(PauseMs);
    client.send(readRequest(1, 273, 1));
    // Both replies, in request order: 272 reads 1000, 273 reads 0.
    const QByteArray expected = readReply(1, { 1000 }) + readReply(1, { 0 });
    QCOMPARE(client.receive(int(expected.size()), ReplyMs).toHex(), expected.toHex());
}

void TestVk280Sim::lateReplyLeavesAfterTheNextOne()
{
    QVERIFY(sim->start());
    // With "late 300 1" the reply to the first read is held back until after the reply to the next
    // request. So 273's reply (0) comes first, then 272's (1000).
    QCOMPARE(sim->control("late 300 1"), "ok");
    PtyClient client(sim->linkPath());
    client.send(readRequest(1, 272, 1));
    QThread::msleep(PauseMs);
    client.send(readRequest(1, 273, 1));
    const QByteArray expected = readReply(1, { 0 }) + readReply(1, { 1000 });
    QCOMPARE(client.receive(int(expected.size()), ReplyMs).toHex(), expected.toHex());
    const QStringList log = sim->logLines();
    QCOMPARE(log.size(), 2);
    // The log follows send order on the line: the on-time reply to 273 first, then the late reply
    // to 272 marked fault=late.
    QVERIFY2(log[0].contains("first=273") && !log[0].contains("fault"), qPrintable(log[0]));
    QVERIFY2(log[1].contains("first=272") && log[1].endsWith(" fault=late"), qPrintable(log[1]));
}

void TestVk280Sim::logFollowsTheDocumentedPattern()
{
    QVERIFY(sim->start({ "--input-ma", "20" }));
    PtyClient client(sim->linkPath());
    // The values 2000, 1, 2 written here appear again in the first expected log line.
    QCOMPARE(transact(client, writeRequest(1, 272, { 2000, 1, 2 }), 8), writeReply(1, 272, 3));
    QCOMPARE(transact(client, readRequest(1, 1024, 3), 11).size(), 11);
    QCOMPARE(transact(client, writeRequest(1, 1, { 5 }), 5), exceptionReply(1, 16, 4));
    // After "crc 1" the reply still has 7 bytes. Only the log's fault=crc shows what was done to
    // it.
    QCOMPARE(sim->control("crc 1"), "ok");
    QCOMPARE(transact(client, readRequest(1, 272, 1), 7).size(), 7);
    // With silence on, the read gets no reply and is logged as result=none with fault=silence.
    QCOMPARE(sim->control("silence on"), "ok");
    QCOMPARE(unanswered(client, readRequest(1, 1024, 1)), QByteArray());

    // Every line is "t=" and numbers, station, function, first, count and result. Then come values
    // and fault, each optional.
    const QRegularExpression line(
        R"(^t=(\d+) station=(\d+) fn=(\d+) first=(\d+) count=(\d+) )"
        R"(result=(ok|exception:\d+|none)( values=\d+(,\d+)*)?( fault=[a-z,]+)?$)");
    const QStringList log = sim->logLines();
    QCOMPARE(log.size(), 5);
    for (const QString &entry : log)
        QVERIFY2(line.match(entry).hasMatch(), qPrintable(entry));
    const QStringList tails { "station=1 fn=16 first=272 count=3 result=ok values=2000,1,2",
                              "station=1 fn=3 first=1024 count=3 result=ok values=0,0,2000",
                              "station=1 fn=16 first=1 count=1 result=exception:4 values=5",
                              "station=1 fn=3 first=272 count=1 result=ok values=2000 fault=crc",
                              "station=1 fn=3 first=1024 count=1 result=none fault=silence" };
    for (int i = 0; i < tails.size(); ++i) {
        // section(' ', 1) drops the leading t= field, whose value changes from run to run.
        const QString entry = log[i].section(' ', 1);
        // For the read of 1024 only the first two values are compared; the third is left
        // unchecked.
        if (i == 1)
            QVERIFY2(entry.startsWith("station=1 fn=3 first=1024 count=3 result=ok values=0,0,"),
                     qPrintable(entry));
        else
            QCOMPARE(entry, tails[i]);
    }
}

void TestVk280Sim::restartBringsTheStoredStation()
{
    QVERIFY(sim->start());
    // "restart-time 300" makes a restart last 300 ms, which fixes the windows checked below.
    QCOMPARE(sim->control("restart-time 300"), "ok");
    PtyClient client(sim->linkPath());
    // Writes 7 to register 257, which the final read shows as the module's station once it is
    // back.
    QCOMPARE(transact(client, writeRequest(1, 257, { 7 }), 8), writeReply(1, 257, 1));
    QElapsedTimer clock;
    clock.start();
    // The write to 1911 is what sets off the restart here. The clock starts just before it, so the
    // 300 ms window is measured from it.
    QCOMPARE(transact(client, writeRequest(1, 1911, { 0xAAAA }), 8), writeReply(1, 1911, 1));
    // Silent while it restarts, to its new station as to every other.
    QCOMPARE(unanswered(client, readRequest(7, 1024, 1)), QByteArray());
    // If the silent read above took 300 ms or more, the restart might already be over, and the
    // silence would prove nothing.
    QVERIFY2(clock.elapsed() < 300, "too slow to see the restart");
    // Sleeps until 350 ms after the clock started, 50 ms past the restart time, so the module is
    // up again.
    QThread::msleep(ulong(std::max<qint64>(0, 350 - clock.elapsed())));
    // Station 1 no longer answers: the module came back as station 7.
    QCOMPARE(unanswered(client, readRequest(1, 1024, 1)), QByteArray());
    QCOMPARE(transact(client, readRequest(7, 257, 1), 7),
             withCrc(QByteArray::fromHex("0703020007")));
}

void TestVk280Sim::keepsItsEepromAcrossRuns()
{
    const QString state = dir->filePath("eeprom.txt");
    QVERIFY(sim->start({ "--state", state }));
    {
        // The client lives in its own scope, so the pty is closed again before the file is
        // checked.
        PtyClient client(sim->linkPath());
        QCOMPARE(transact(client, writeRequest(1, 272, { 20, 1, 2 }), 8), writeReply(1, 272, 3));
    }
    // Written as soon as the EEPROM changed, not only at exit.
    QFile file(state);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each line of the file holds a register and its value: the write shows up as "272 20", "273
    // 1", "274 2".
    QVERIFY(file.readAll().contains("\n272 20\n273 1\n274 2\n"));
    QCOMPARE(sim->stop(), std::optional<int>(0));

    QVERIFY(sim->start({ "--state", state }));
    QCOMPARE(sim->control("get 273"), "1");
    QCOMPARE(sim->control("set 290 9"), "ok");
    // A value set through the control socket is kept only after "save", which the next run's "get
    // 290" confirms.
    QCOMPARE(sim->control("save"), "ok");
    QCOMPARE(sim->stop(), std::optional<int>(0));
    QVERIFY(sim->start({ "--state", state }));
    QCOMPARE(sim->control("get 290"), "9");
}

void TestVk280Sim::refusesADamagedEepromFile()
{
    const QString state = dir->filePath("eeprom.txt");
    QFile file(state);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("257 1\n1026 4\n");
    file.close();
    QVERIFY(!sim->start({ "--state", state }));
    // start has already returned false, so the wait only lets the process finish before its exit
    // code is read. Exit code 1 marks a bad EEPROM file.
    sim->process().waitForFinished(ReplyMs);
    QCOMPARE(sim->process().state(), QProcess::NotRunning);
    QCOMPARE(sim->process().exitCode(), 1);
    QVERIFY2(sim->errorString().contains("line 2"), qPrintable(sim->errorString()));
    // The refusal happens before any link is made.
    QVERIFY(!QFileInfo(sim->linkPath()).isSymLink());
}

void TestVk280Sim::baudTimingHoldsRepliesBack()
{
    // 8 bytes of request and 11 of reply at 1200 baud, 11 bits each: 174 ms on the line.
    QVERIFY(sim->start({ "--baud-timing", "1200" }));
    PtyClient client(sim->linkPath());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(transact(client, readRequest(1, 1024, 3), 11).size(), 11);
    // (8 + 11) bytes × 11 bits = 209 bits; at 1200 baud that is 174.2 ms, so the bound of 170 ms
    // leaves a little slack.
    QVERIFY2(clock.elapsed() >= 170, qPrintable(QString::number(clock.elapsed())));
}

void TestVk280Sim::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row breaks one rule: no place to serve, a station outside 1 to 247, a repeated station,
    // a bad speed or parity field, a bad number, a missing value, an unknown option.
    QTest::newRow("no link") << QStringList { "--station", "2" };
    QTest::newRow("station 0") << QStringList { "--link", "x", "--station", "0" };
    QTest::newRow("station 248") << QStringList { "--link", "x", "--station", "248" };
    QTest::newRow("station twice")
        << QStringList { "--link", "x", "--station", "3", "--station", "3:9600" };
    QTest::newRow("speed not in hundreds") << QStringList { "--link", "x", "--station", "3:9650" };
    QTest::newRow("speed above 115200") << QStringList { "--link", "x", "--station", "3:230400" };
    QTest::newRow("unknown parity") << QStringList { "--link", "x", "--station", "3:9600:mark" };
    QTest::newRow("empty speed") << QStringList { "--link", "x", "--station", "3:" };
    QTest::newRow("field after parity")
        << QStringList { "--link", "x", "--station", "3:9600:odd:1" };
    QTest::newRow("negative current") << QStringList { "--link", "x", "--input-ma", "-1" };
    QTest::newRow("baud 0") << QStringList { "--link", "x", "--baud-timing", "0" };
    QTest::newRow("value missing") << QStringList { "--link" };
    QTest::newRow("gateway port above 65535") << QStringList { "--tcp", "65536" };
    QTest::newRow("unknown option") << QStringList { "--link", "x", "--speed", "9600" };
}

void TestVk280Sim::badCommandLines()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.setWorkingDirectory(dir->path());
    process.start(VK280_SIM_PATH, arguments);
    QVERIFY(process.waitForFinished(ReplyMs));
    // Exit code 2, usage on stderr and nothing on stdout mark a refused command line, unlike
    // help's exit 0.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("usage: vk280-sim"));
    QVERIFY(process.readAllStandardOutput().isEmpty());
    // No link named x is left in the working directory, so the check is done before the pty is set
    // up.
    QVERIFY(!QFileInfo(dir->filePath("x")).isSymLink());
}

void TestVk280Sim::helpAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList { "--help" };
    QTest::newRow("-h") << QStringList { "-h" };
    // --help after --link still only prints help, so the order of options doesn't matter.
    QTest::newRow("after a link") << QStringList { "--link", "x", "--help" };
}

// Help is an answer, not a refused command line: on stdout, exit 0, and no module served.
void TestVk280Sim::helpAnswers()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.setWorkingDirectory(dir->path());
    process.start(VK280_SIM_PATH, arguments);
    QVERIFY(process.waitForFinished(ReplyMs));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray output = process.readAllStandardOutput();
    QVERIFY2(output.startsWith("usage: vk280-sim [--link PATH] [--tcp PORT] [--rtu-tcp PORT]"),
             output.constData());
    // Every option has a line of its own saying what it does; none is needed on its own, since
    // any of --link, --tcp and --rtu-tcp will do.
    const QList<QByteArray> lines = output.split('\n');
    for (const char *option : { "--link", "--tcp", "--rtu-tcp", "--station", "--log", "--control",
                                "--state", "--input-ma", "--baud-timing", "--help" }) {
        const bool described
            = std::any_of(lines.begin(), lines.end(), [option](const QByteArray &line) {
                  // An option counts as described when a trimmed line begins with it, or with "-h,
                  // " before it, as the help line does.
                  return line.trimmed().startsWith(option)
                      || line.trimmed().startsWith(QByteArray("-h, ") + option);
              });
        QVERIFY2(described, option);
    }
    // No option may be shown as required: any one of the three places to serve is enough.
    QVERIFY2(!output.contains("required"), output.constData());
    QVERIFY(process.readAllStandardError().isEmpty());
    QVERIFY(!QFileInfo(dir->filePath("x")).isSymLink());
}

void TestVk280Sim::servesAGatewayWithoutALink_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("framing");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    // Register 0, the module type: transaction 0x0107, protocol 0, the length, then unit 1 and
    // the read as on a serial line without its CRC.
    QTest::newRow("modbus tcp") << QStringList { "--tcp", "0" } << "tcp"
                                << bytes({ 1, 7, 0, 0, 0, 6 }) + readRequest(1, 0, 1)
                                << bytes({ 1, 7, 0, 0, 0, 5, 1, 3, 2, 0, 18 });
    // Over rtu-tcp the serial frame goes out unchanged, withCrc included, and so does its reply.
    QTest::newRow("rtu over tcp") << QStringList { "--rtu-tcp", "0" } << "rtu-tcp"
                                  << withCrc(readRequest(1, 0, 1)) << readReply(1, { 18 });
}

// A gateway alone is a whole command line: its name is the first line printed, no pty is made,
// the module answers through it, and SIGTERM ends it as usual.
void TestVk280Sim::servesAGatewayWithoutALink()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, framing);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QProcess process;
    process.setWorkingDirectory(dir->path());
    // Port 0 lets the system choose a free port, which the sim reports in its first stdout line.
    process.start(VK280_SIM_PATH, arguments);
    QVERIFY(process.waitForStarted(ReplyMs));
    // Reads until a whole line is buffered or ReplyMs passes with no new output. If nothing came,
    // the pattern check below fails.
    while (!process.canReadLine() && process.waitForReadyRead(ReplyMs))
        ;
    const QString name = QString::fromLocal8Bit(process.readLine().trimmed());
    static const QRegularExpression pattern(
        QStringLiteral("^(tcp|rtu-tcp):127\\.0\\.0\\.1:(\\d+)$"));
    const auto match = pattern.match(name);
    QVERIFY2(match.hasMatch(), qPrintable(name));
    QCOMPARE(match.captured(1), framing);
    // The working directory stays empty: with no --link there is no pty link, and the defaults
    // write nothing there.
    QVERIFY(QDir(dir->path()).isEmpty());

    // The port comes from the printed name, and the exchange ends once reply.size() bytes are in.
    QCOMPARE(exchangeOnLoopback(match.captured(2).toUShort(), request, reply.size()).toHex(),
             reply.toHex());

    // terminate sends SIGTERM, which must end the sim with a normal exit, code 0 and an empty
    // stderr.
    process.terminate();
    QVERIFY(process.waitForFinished(ReplyMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

// Creates a QCoreApplication rather than a GUI one, runs every private slot as a test and returns
// the result.
QTEST_GUILESS_MAIN(TestVk280Sim)
#include "tst_vk280sim.moc"
