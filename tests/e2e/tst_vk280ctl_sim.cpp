// SPDX-License-Identifier: GPL-3.0-or-later
#include "simprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

// vk280ctl as a script runs it: the real program with the real link library against vk280-sim
// on a pty. It runs from a private folder (with the link library beside it), so the settings
// file it reads is the test's own.
class TestVk280ctlSim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutWidgets();
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void writeParamsAndRestart();
    void configSavedChangedAndApplied();
    void configServiceNeedsThePassword_data();
    void configServiceNeedsThePassword();
    void portFromSettingsFile();
    void failures_data();
    void failures();
    void hartOutcomes_data();
    void hartOutcomes();
    void hartReplyBelongsToItsCommand_data();
    void hartReplyBelongsToItsCommand();
    void watch();
    void watchAfterAnOutageDoesNotCatchUp();
    void fileSizeLimitStopsTheWatchWithAMessage();
    void scanShowsProgressAndStopsOnASignal_data();
    void scanShowsProgressAndStopsOnASignal();
    void informationOptions_data();
    void informationOptions();
    void throughGateway_data();
    void throughGateway();
    void gatewayThatCannotBeReached();

private:
    struct Run
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments, bool withPort = true,
            const QProcessEnvironment &environment
            = QProcessEnvironment::systemEnvironment()) const;
    QStringList linkArguments() const;

    QTemporaryDir dir;
    QString program;
    std::unique_ptr<SimProcess> sim;
};

namespace {
constexpr int RunTimeoutMs = 30000;

QJsonObject parseObject(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning("not one JSON object: %s", line.constData());
    return document.object();
}

// Whether `words` holds `expected` in this order, other transactions allowed between them.
bool inOrder(const QStringList &words, const QStringList &expected)
{
    qsizetype at = 0;
    for (const QString &word : words)
        if (at < expected.size() && QRegularExpression(expected[at]).match(word).hasMatch())
            ++at;
    return at == expected.size();
}
} // namespace

// Runs once for the whole case. The program and the link library are copied side by side into
// dir/bin, so the copy loads the library beside it and reads its settings file from that private
// folder rather than from the build tree.
void TestVk280ctlSim::initTestCase()
{
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    program = bin + QStringLiteral("/vk280ctl");
    // VK280CTL_PATH and KALVEX_SO_PATH come from the build as string macros; a failed copy, for
    // example when the file already exists, stops the case here.
    QVERIFY(QFile::copy(QStringLiteral(VK280CTL_PATH), program));
    QVERIFY(QFile::copy(QStringLiteral(KALVEX_SO_PATH), bin + QStringLiteral("/libkalvex.so")));
}

// Runs where no display exists: the program needs Qt Core and nothing of the window system.
void TestVk280ctlSim::withoutWidgets()
{
    // readelf -d prints the dynamic section, whose NEEDED entries show each library name in square
    // brackets. Searching for "[libQt6Core.so" with the bracket therefore matches a needed library
    // and not some other mention of the name.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), { QStringLiteral("-d"), program });
    QVERIFY(readelf.waitForFinished(RunTimeoutMs));
    QCOMPARE(readelf.exitCode(), 0);
    const QByteArray dynamic = readelf.readAllStandardOutput();
    QVERIFY2(dynamic.contains("[libQt6Core.so"), dynamic.constData());
    QVERIFY2(!dynamic.contains("libQt6Gui") && !dynamic.contains("libQt6Widgets"),
             dynamic.constData());
}

// Each test function gets a fresh sim, so a control such as "silence on" or a changed register
// never carries into the next one. The settings file that portFromSettingsFile writes is deleted
// first, so no other test picks up its port or station.
void TestVk280ctlSim::init()
{
    QFile::remove(dir.filePath(QStringLiteral("bin/VK280_View.ini")));
    sim = std::make_unique<SimProcess>(dir.path());
    // If the sim cannot start, the test stops here with the sim's own reason.
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
}

// Dropping the sim here means the next init() creates a new one; nothing else holds it.
void TestVk280ctlSim::cleanup()
{
    sim.reset();
}

// Shared by run() and by the tests that start the program themselves through QProcess, so every
// run talks to the same pty the sim owns.
QStringList TestVk280ctlSim::linkArguments() const
{
    // A pty has no parity; the sim reads every byte whatever the master asked for.
    return { QStringLiteral("--port"), sim->linkPath(), QStringLiteral("--parity"),
             QStringLiteral("none") };
}

// Starts the copied program with the link arguments first (unless withPort is false) and the
// caller's arguments after them, then waits at most RunTimeoutMs. Exit code and both output
// streams are read only after the process has finished.
TestVk280ctlSim::Run TestVk280ctlSim::run(const QStringList &arguments, bool withPort,
                                          const QProcessEnvironment &environment) const
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, (withPort ? linkArguments() : QStringList()) + arguments);
    Run result;
    // A timeout and a crash both land here. The child is killed and reaped so it cannot outlive
    // the test, and the default Run comes back with exitCode -1 and empty streams, so the caller's
    // exit-code comparison fails.
    if (!process.waitForFinished(RunTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        qWarning("vk280ctl %s did not finish", qPrintable(arguments.join(u' ')));
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Each row gives the command words, the fields its one JSON line must hold, and the sim
// transactions it must cause. The transactions are regular expressions, and inOrder accepts them
// with other transactions in between.
void TestVk280ctlSim::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QStringList>("transactions");

    QTest::newRow("status") << QStringList { "status" }
                            << QVariantMap { { "current_ua", 12000 },
                                             { "modem_state_text", "ГОТОВ" },
                                             { "slaves", QVariantList { 0 } },
                                             { "out_of_range", false } }
                            << QStringList { "^R1024x3$", "^R768x1$", "^R769x1$" };
    QTest::newRow("params") << QStringList { "params" }
                            << QVariantMap { { "integration_ms", 1000 },
                                             { "input_mode_text", "0 .. 20 мА" },
                                             { "output_mode", 0 } }
                            << QStringList { "^R272x3$" };
    QTest::newRow("service") << QStringList { "service" }
                             << QVariantMap { { "type_text", "VK (7)280" },
                                              { "registration", "A280" },
                                              { "version", "01.02" },
                                              { "manufacture_date", "15.03.24" },
                                              { "calibration_date", "20.03.24" },
                                              { "baud", 19200 },
                                              { "parity_text", "Even" } }
                             << QStringList { "^R257x1$", "^R258x1$", "^R259x1$", "^R0x1$",
                                              "^R3x1$",   "^R1x1$",   "^R2x1$",   "^R256x1$" };
    // Command 1 of slave 0: unit 39 (mA) and 4.0 as a float. The reply is read only once the
    // modem no longer sends.
    QTest::newRow("hart") << QStringList { "hart", "0", "1", "0x12", "52", "$56" }
                          << QVariantMap { { "count", 5 },
                                           { "status", 0 },
                                           { "data", QVariantList { 39, 64, 128, 0, 0 } },
                                           { "sent", QVariantList { 0x12, 52, 0x56 } },
                                           { "decoded", "ПП 4 мА" } }
                          << QStringList { "^W292x3=0,1,3$", "^W304x2=13330,86$", "^W295x1=43690$",
                                           "^R768x1$",       "^R398x2$",          "^R400x3$" };
    // Only station 1 answers in the range 1-2, so the list holds one module, and the two reads
    // must come in this order.
    QTest::newRow("scan") << QStringList { "scan", "--stations", "1-2" }
                          << QVariantMap { { "modules",
                                             QVariantList {
                                                 QVariantMap { { "station", 1 },
                                                               { "type_text", "VK (7)280" },
                                                               { "registration", "A280" } } } } }
                          << QStringList { "^R0x1$", "^R1x1$" };
}

// Appends --json to the row's words. A successful command must then print exactly one line on
// stdout and nothing on stderr.
void TestVk280ctlSim::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, expected);
    QFETCH(QStringList, transactions);

    // The log length before the run, so transactions(before) returns only what this run sent.
    const qsizetype before = sim->logLines().size();
    const Run result = run(arguments << QStringLiteral("--json"));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out.count('\n'), 1);
    const QVariantMap shown = parseObject(result.out).toVariantMap();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVariant value = shown.value(it.key());
        // A module list is compared on the keys the row names.
        if (it.value().typeId() == QMetaType::QVariantList && !it.value().toList().isEmpty()
            && it.value().toList().first().typeId() == QMetaType::QVariantMap) {
            const QVariantList want = it.value().toList();
            const QVariantList got = value.toList();
            QCOMPARE(got.size(), want.size());
            for (qsizetype i = 0; i < want.size(); ++i)
                for (const auto &[key, wanted] : want[i].toMap().asKeyValueRange())
                    QCOMPARE(got[i].toMap().value(key).toString(), wanted.toString());
            continue;
        }
        // Any other value must equal the row's value as a QVariant. On failure the actual value is
        // shown as compact JSON, wrapped in an array because a QJsonDocument holds only an array
        // or an object.
        QVERIFY2(value == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ")
                            + QString::fromUtf8(
                                QJsonDocument(QJsonArray { QJsonValue::fromVariant(value) })
                                    .toJson(QJsonDocument::Compact))));
    }
    const QStringList sent = sim->transactions(before);
    QVERIFY2(inOrder(sent, transactions), qPrintable(sent.join(u' ')));
}

void TestVk280ctlSim::writeParamsAndRestart()
{
    // Every control line must be answered "ok"; otherwise the test stops before the tool runs.
    QCOMPARE(sim->control(QStringLiteral("restart-time 100")), QStringLiteral("ok"));
    const qsizetype before = sim->logLines().size();
    const Run written
        = run({ "params", "set", "--integration", "$C8", "--input", "4-20", "--output", "off" });
    QCOMPARE(written.exitCode, 0);
    QVERIFY2(written.out.contains("Время интегрирования: 200 мс"), written.out.constData());
    const QStringList sent = sim->transactions(before);
    // No unlock before the parameters; the restart right after them.
    QCOMPARE(sent, (QStringList { "W272x3=200,1,2", "W1911x1=43690" }));

    // A separate process reads the parameters back, so what is shown comes from the sim and not
    // from the first run's memory.
    const Run read = run({ "params" });
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(QString::fromUtf8(read.out),
             QStringLiteral("Режим входа: 4 .. 20 мА\nРежим выхода: выключен\n"
                            "Время интегрирования: 200 мс\n"));
}

// Saves the module to a file, changes three operating values, checks that diff names them, applies
// the file back and checks that diff then finds no difference.
void TestVk280ctlSim::configSavedChangedAndApplied()
{
    QCOMPARE(sim->control(QStringLiteral("restart-time 100")), QStringLiteral("ok"));
    const QString file = dir.filePath(QStringLiteral("module.json"));
    const Run saved = run({ "config", "save", file, "--json" });
    QCOMPARE(saved.exitCode, 0);
    // 1000 is the integration time the sim starts with, the same value the commands "params" row
    // reads.
    QCOMPARE(parseObject(saved.out)["config"]
                 .toObject()["operating"]
                 .toObject()["integrationTime"]
                 .toInt(),
             1000);
    // The same change as writeParamsAndRestart, with the time given in decimal this time.
    QCOMPARE(run({ "params", "set", "--integration", "200", "--input", "4-20", "--output", "off" })
                 .exitCode,
             0);

    const Run changed = run({ "config", "diff", file, "--json" });
    QCOMPARE(changed.exitCode, 0);
    const QJsonObject difference = parseObject(changed.out);
    QCOMPARE(difference["equal"].toBool(), false);
    QStringList fields;
    for (const QJsonValue &field : difference["differences"].toArray())
        fields << field.toObject()["field"].toString();
    // The differences come in this order, and only these three fields differ.
    QCOMPARE(fields,
             (QStringList { "operating.integrationTime", "operating.inputMode",
                            "operating.outputMode" }));

    const qsizetype before = sim->logLines().size();
    // --only op,hart limits the apply. The write must restore 1000,0,0 and be followed by the
    // restart write, and no transaction naming W1912 may appear.
    const Run applied = run({ "config", "apply", file, "--only", "op,hart", "--json" });
    QCOMPARE(applied.exitCode, 0);
    QCOMPARE(parseObject(applied.out)["verified"].toBool(), true);
    const QStringList sent = sim->transactions(before);
    QVERIFY2(inOrder(sent, { "W272x3=1000,0,0", "W1911x1=43690" }), qPrintable(sent.join(u' ')));
    QVERIFY2(!sent.join(u' ').contains(QLatin1String("W1912")), qPrintable(sent.join(u' ')));

    // Without --json the equal case prints one plain sentence and exits 0.
    const Run same = run({ "config", "diff", file });
    QCOMPARE(same.exitCode, 0);
    QCOMPARE(same.out, QByteArray("Файл и модуль совпадают.\n"));
}

void TestVk280ctlSim::configServiceNeedsThePassword_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Without the variable the tool refuses with exit 2, and its message names the variable it
    // wanted.
    QTest::newRow("none") << false << false << 2 << "VK280_SERVICE_PASSWORD";
    QTest::newRow("wrong") << true << false << 2 << "Неправильный пароль!";
    // The empty message passes contains() for any stderr, so this row is judged on the exit code
    // and stdout alone.
    QTest::newRow("right") << true << true << 0 << "";
}

void TestVk280ctlSim::configServiceNeedsThePassword()
{
    QFETCH(bool, given);
    QFETCH(bool, right);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // The password's characters from the squares of their codes; a code and its negative pass
    // alike, so the ASCII root stands for either.
    QString password;
    for (const int square : { VK_PASSPORT_SQUARES }) {
        // lround absorbs sqrt's rounding. For example, a square of 4225 gives 65.0 and so the
        // character 'A'.
        const int root = int(std::lround(std::sqrt(double(square))));
        // A root of 0 would end the variable's value early, and a root above 127 is not ASCII.
        if (root == 0 || root > 127)
            QSKIP("the built password has a character an environment variable cannot carry");
        password += QChar(root);
    }
    const QString file = dir.filePath(QStringLiteral("module.json"));
    // A saved file is needed first, and saving asks for no password.
    QCOMPARE(run({ "config", "save", file }).exitCode, 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable inherited from the test's own environment is removed, so the "none" row really
    // runs without it.
    environment.remove(QStringLiteral("VK280_SERVICE_PASSWORD"));
    if (given)
        environment.insert(QStringLiteral("VK280_SERVICE_PASSWORD"),
                           right ? password : password + QStringLiteral("x"));
    const qsizetype before = sim->logLines().size();

    const Run applied = run({ "config", "apply", file, "--only", "service" }, true, environment);

    QCOMPARE(applied.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(applied.err).contains(message), applied.err.constData());
    // Refused before the module was asked anything; with the password the values read back.
    if (exitCode != 0)
        QVERIFY(sim->transactions(before).isEmpty());
    else
        QVERIFY2(applied.out.contains("Записывать нечего"), applied.out.constData());
}

void TestVk280ctlSim::portFromSettingsFile()
{
    // The window's settings file beside the program: its port, parity and station count when
    // the command line names none. Station 2 gets no answer, so --station must override it.
    QFile ini(dir.filePath(QStringLiteral("bin/VK280_View.ini")));
    // The file is written before the run and removed again in init(), so only this test sees it.
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // CRLF lines with [Port] and [Station] groups. The port is the sim's link path as raw
    // file-name bytes, and Parity=0 shows up as "None" in the message.
    ini.write("[Port]\r\nName=" + QFile::encodeName(sim->linkPath())
              + "\r\nParity=0\r\n[Station]\r\nAddress=2\r\n");
    ini.close();

    // withPort false leaves out the link arguments, so the port, parity and address can come only
    // from the ini. The ini names no baud rate, yet the message reports 19200.
    const Run silent = run({ "status" }, false);
    QCOMPARE(silent.exitCode, 3);
    QCOMPARE(silent.err,
             "Нет ответа! Порт " + QFile::encodeName(sim->linkPath())
                 + ", 19200 бод, None, адрес 2.\n");

    // A --station before the command overrides the ini's address while the port still comes from
    // the ini.
    const Run overridden = run({ "--station", "1", "status" }, false);
    QCOMPARE(overridden.exitCode, 0);
    QVERIFY2(overridden.out.startsWith("Выходной ток: 12000 мкА\n"), overridden.out.constData());
}

void TestVk280ctlSim::failures_data()
{
    // Exit codes in these rows: 2 for arguments the tool refuses, 3 when the link gives no answer
    // or cannot open, 4 when the module or the modem refuses, 1 when a file cannot be written. %1
    // in a message is replaced by the sim's link path.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Whether any request may reach the module: none for arguments the tool refuses.
    QTest::addColumn<bool>("sends");

    QTest::newRow("silent module")
        << "silence on" << QStringList { "params" } << 3
        << "Считать параметры модуля не удалось! Причина: Нет ответа! Порт %1, 19200 бод, None, "
           "адрес 1."
        << true;
    // Enough exception replies for every try of both runs.
    QTest::newRow("exception reply")
        << "exception 2 6" << QStringList { "status" } << 4 << "Недопустимый адрес данных." << true;
    // A modem that never finishes sending: the reply is not read.
    QTest::newRow("modem stuck") << "set 768 1" << QStringList { "hart", "0", "0" } << 4
                                 << "HART-модем занят дольше 10 с." << true;
    // run() puts its own --port first; the row's later --port is the one the message names, so the
    // later option wins.
    QTest::newRow("port missing") << "" << QStringList { "--port", "/nonexistent/tty", "status" }
                                  << 3 << "Невозможно открыть /nonexistent/tty" << false;
    QTest::newRow("unknown command") << "" << QStringList { "frobnicate" } << 2
                                     << "Неизвестная команда «frobnicate»; см. --help" << false;
    QTest::newRow("option of another command")
        << "" << QStringList { "status", "--period", "10" } << 2
        << "Команда «status» не принимает --period" << false;
    // Likewise the row's --parity comes after the "none" from linkArguments and is the one
    // refused.
    QTest::newRow("bad parity") << "" << QStringList { "--parity", "mark", "status" } << 2
                                << "--parity: ожидается none, odd или even, получено «mark»"
                                << false;
    // 150 ms lies between 100 and 2000 but off the 100 ms step, so the tool refuses it without
    // touching the link.
    QTest::newRow("integration time")
        << "" << QStringList { "params",  "set",  "--integration", "150",
                               "--input", "0-20", "--output",      "0-20" }
        << 2
        << "Величина времени интегрирования должна составлять: 10 мс, 20мс, от 100 до 2000 мс "
           "с шагом 100 мс."
        << false;
    // The missing input mode is what gets reported, even though "x" is no valid time either.
    QTest::newRow("no input mode") << "" << QStringList { "params", "set", "--integration", "x" }
                                   << 2 << "Не задан режим входа!" << false;
    QTest::newRow("HART slave") << "" << QStringList { "hart", "16", "0" } << 2
                                << "Значение адреса подчиненного устройства должно составлять от "
                                   "0 до 15!"
                                << false;
    QTest::newRow("HART byte") << "" << QStringList { "hart", "0", "0", "1", "256" } << 2
                               << "Значение должно составлять от 0 до 255!" << false;
    // Only the tool's own line: no warning of the toolkit before it.
    QTest::newRow("CSV on a full disk")
        << "" << QStringList { "watch", "--period", "10", "--count", "1", "--csv", "/dev/full" }
        << 1 << "Не удалось записать /dev/full: на диске нет места" << false;
    QTest::newRow("unknown CSV dialect")
        << "" << QStringList { "watch", "--period", "10", "--csv-dialect", "excel" } << 2
        << "--csv-dialect: ожидается spreadsheet или rfc4180, получено «excel»" << false;
    // Twenty-six data bytes after slave 0 and command 0, one more than the 25 the message allows.
    QTest::newRow("26 HART bytes")
        << "" << (QStringList { "hart", "0", "0" } << QStringList(26, QStringLiteral("1"))) << 2
        << "Количество байт данных должно составлять от 0 до 25!" << false;
}

// Each row runs twice: once as text and once with --json, where the error must come out as one
// JSON object on stderr.
void TestVk280ctlSim::failures()
{
    QFETCH(QString, control);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(bool, sends);
    // Fills the link path into rows that name it.
    message = message.arg(sim->linkPath());

    if (!control.isEmpty())
        QCOMPARE(sim->control(control), QStringLiteral("ok"));
    const qsizetype before = sim->logLines().size();

    const Run text = run(arguments);
    QCOMPARE(text.exitCode, exitCode);
    // A failure prints nothing on stdout in text mode.
    QCOMPARE(text.out, QByteArray());
    // One line, in the window's words.
    QCOMPARE(text.err.count('\n'), 1);
    // startsWith, because a message may go on after the part the row gives.
    QVERIFY2(text.err.startsWith(message.toUtf8()), text.err.constData());

    const Run json = run(arguments << QStringLiteral("--json"));
    QCOMPARE(json.exitCode, exitCode);
    const QJsonObject error = parseObject(json.err);
    QCOMPARE(error.value(QStringLiteral("exit_code")).toInt(), exitCode);
    // The JSON error carries the same text as the plain run's stderr line, and the same exit code
    // as the process.
    QCOMPARE(error.value(QStringLiteral("error")).toString(),
             QString::fromUtf8(text.err.trimmed()));

    // Rows marked as sending are not checked here, since the tool may try the link more than once.
    if (!sends)
        QCOMPARE(sim->transactions(before), QStringList());
}

// What the HART slave made of the command decides the exit status: the reply is shown, and an
// absent slave, a refused command or a reply that cannot be read exits 4 with one error line.
void TestVk280ctlSim::hartOutcomes_data()
{
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("decoded"); // empty: no result at all
    QTest::addColumn<QString>("error"); // empty: none

    // With no controls the sim's slave answers command 1 normally.
    QTest::newRow("success") << QStringList {} << QStringList { "hart", "0", "1" } << 0 << "ПП 4 мА"
                             << "";
    QTest::newRow("slave absent") << QStringList { "hart-slaves none" }
                                  << QStringList { "hart", "0", "1" } << 4
                                  << "нет расшифровки: устройство не ответило"
                                  << "HART-устройство не ответило (статус 65535).";
    // Command 48 is refused by the slave with response code 64, so nothing is decoded.
    QTest::newRow("command not implemented")
        << QStringList {} << QStringList { "hart", "0", "48" } << 4
        << "нет расшифровки: устройство не выполнило команду, код ответа 64 — команда не "
           "реализована"
        << "HART-устройство не выполнило команду: код ответа 64 — команда не реализована.";
    // The sim's value at 399 becomes the response code: 32 is a refusal and exits 4.
    QTest::newRow("busy slave")
        << QStringList { "set 399 32" } << QStringList { "hart", "0", "1" } << 4
        << "нет расшифровки: устройство не выполнило команду, код ответа 32 — устройство занято"
        << "HART-устройство не выполнило команду: код ответа 32 — устройство занято.";
    // Code 8 is only a warning: the reply is still decoded, the warning is appended, and the exit
    // is 0.
    QTest::newRow("warning: still a success")
        << QStringList { "set 399 8" } << QStringList { "hart", "0", "1" } << 0
        << "ПП 4 мА; предупреждение: код ответа 8 — значения не обновлены"
        << "";
    // The sim's value at 398 sets the reply's byte count. Command 1 needs 5 bytes, as in the
    // commands "hart" row, so 3 is too few to decode.
    QTest::newRow("reply shorter than its command needs")
        << QStringList { "set 398 3" } << QStringList { "hart", "0", "1" } << 4
        << "нет расшифровки: в ответе 3 байт, нужно 5"
        << "Ответ HART-устройства неполон: 3 байт, команде 1 нужно 5.";
    // A count of 26 is refused before any decoding, so the text run prints nothing on stdout.
    QTest::newRow("reply count above 25")
        << QStringList { "set 398 26" } << QStringList { "hart", "0", "1" } << 4 << ""
        << "Количество принимаемых байт должно быть не более 25!";
}

// Checks the text run's stdout and stderr exactly against the row, then repeats the run with
// --json and checks the decoded field or the error object's exit code.
void TestVk280ctlSim::hartOutcomes()
{
    QFETCH(QStringList, controls);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, decoded);
    QFETCH(QString, error);

    // Each control must be acknowledged before the tool runs.
    for (const QString &line : controls)
        QCOMPARE(sim->control(line), QStringLiteral("ok"));
    const Run text = run(arguments);
    QCOMPARE(text.exitCode, exitCode);
    // Stderr is either empty or exactly the row's error plus one newline.
    QCOMPARE(QString::fromUtf8(text.err), error.isEmpty() ? QString() : error + u'\n');
    if (decoded.isEmpty())
        QCOMPARE(text.out, QByteArray());
    else
        QVERIFY2(text.out.contains("Расшифровка: " + decoded.toUtf8() + '\n'),
                 text.out.constData());

    const Run json = run(arguments << QStringLiteral("--json"));
    QCOMPARE(json.exitCode, exitCode);
    if (!decoded.isEmpty())
        QCOMPARE(parseObject(json.out).value(QStringLiteral("decoded")).toString(), decoded);
    if (!error.isEmpty())
        QCOMPARE(parseObject(json.err).value(QStringLiteral("exit_code")).toInt(), exitCode);
}

// A modem that keeps the previous reply readable while busy, and a trigger whose
// acknowledgement is lost although the module acted: each run decodes only its own reply.
void TestVk280ctlSim::hartReplyBelongsToItsCommand_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    QTest::newRow("modem busy with the previous reply readable") << "hart-busy 700" << 0 << "";
    QTest::newRow("acknowledgement of the trigger lost")
        << "hart-lost-ack 1" << 4 << "Устойство занято.";
}

void TestVk280ctlSim::hartReplyBelongsToItsCommand()
{
    QFETCH(QString, fault);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    // Command 3 first leaves a 24-byte reply in the modem, so a stale reply cannot be mistaken for
    // command 0's 12 bytes.
    const Run variables = run({ "hart", "0", "3", "--json" });
    QCOMPARE(variables.exitCode, 0);
    QCOMPARE(parseObject(variables.out).value(QStringLiteral("count")).toInt(), 24);

    // The fault is set only after that reply is in place.
    QCOMPARE(sim->control(fault), QStringLiteral("ok"));
    const Run identity = run({ "hart", "0", "0", "--json" });
    QCOMPARE(identity.exitCode, exitCode);
    if (exitCode == 0) {
        const QJsonObject reply = parseObject(identity.out);
        // Twelve bytes and the identity decoding show that the run read its own reply and not the
        // 24-byte one still readable.
        QCOMPARE(reply.value(QStringLiteral("count")).toInt(), 12);
        QVERIFY2(reply.value(QStringLiteral("decoded"))
                     .toString()
                     .startsWith(QStringLiteral("ID устройства 0x280000 (2621440)")),
                 identity.out.constData());
    } else {
        // With the lost acknowledgement nothing goes to stdout, and the error object carries the
        // row's text.
        QCOMPARE(identity.out, QByteArray());
        QCOMPARE(parseObject(identity.err).value(QStringLiteral("error")).toString(), error);
    }

    // The module acted on the trigger whose acknowledgement was lost: its modem is busy a while.
    QVERIFY(QTest::qWaitFor([&] { return sim->control(QStringLiteral("get 768")) == u"0"; }));
    // After either fault a fresh command 1 must still decode to its own result.
    const Run primary = run({ "hart", "0", "1", "--json" });
    QCOMPARE(primary.exitCode, 0);
    QCOMPARE(parseObject(primary.out).value(QStringLiteral("decoded")).toString(),
             QStringLiteral("ПП 4 мА"));
}

void TestVk280ctlSim::watch()
{
    const QString csvPath = dir.filePath(QStringLiteral("watch.csv"));
    // Removes any CSV left from an earlier run of this test.
    QFile::remove(csvPath);

    // A fixed number of polls: one line each, in the poll cycle's order.
    const qsizetype before = sim->logLines().size();
    // Three polls give three JSON lines and three rounds of the same three reads as the status
    // command, nine transactions in all.
    const Run counted = run({ "watch", "--period", "20", "--count", "3", "--json" });
    QCOMPARE(counted.exitCode, 0);
    const QList<QByteArray> lines = counted.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    for (const QByteArray &line : lines)
        QCOMPARE(parseObject(line).value(QStringLiteral("current_ua")).toInt(), 12000);
    QCOMPARE(sim->transactions(before),
             (QStringList { "R1024x3", "R768x1", "R769x1", "R1024x3", "R768x1", "R769x1", "R1024x3",
                            "R768x1", "R769x1" }));

    // A module gone silent: each failed poll is one error line, the watch goes on, and the
    // last poll's failure is the exit status.
    QCOMPARE(sim->control(QStringLiteral("silence on")), QStringLiteral("ok"));
    // Two polls against a silent module: exit 3, one stdout line per poll, and one no-answer line
    // per poll on stderr.
    const Run silent = run({ "watch", "--period", "20", "--count", "2" });
    QCOMPARE(silent.exitCode, 3);
    // Each lost line is an ISO date and time, two spaces and the link-lost marker, with nothing
    // else after it.
    const QRegularExpression lostLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[0-9:.]+  Связь 0$"));
    const QList<QByteArray> lost = silent.out.trimmed().split('\n');
    QCOMPARE(lost.size(), 2);
    for (const QByteArray &line : lost)
        QVERIFY2(lostLine.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    const QByteArray noAnswer
        = "Нет ответа! Порт " + QFile::encodeName(sim->linkPath()) + ", 19200 бод, None, адрес 1\n";
    QCOMPARE(silent.err, noAnswer + noAnswer);
    QCOMPARE(sim->control(QStringLiteral("silence off")), QStringLiteral("ok"));

    // Until a signal: each line is out as soon as its poll is done, and SIGTERM ends with 0.
    QCOMPARE(sim->control(QStringLiteral("set 1026 4500")), QStringLiteral("ok"));
    QProcess process;
    // Started directly rather than through run(), because this watch has no count and has to be
    // ended by a signal.
    process.start(program,
                  linkArguments()
                      + QStringList { "watch", "--period", "20", "--csv", csvPath, "--csv-dialect",
                                      "rfc4180" });
    QVERIFY(process.waitForStarted());
    QByteArray out;
    // Reads until two whole lines have arrived or a wait times out. Getting them while the program
    // still runs shows the lines are not held back until exit.
    while (out.count('\n') < 2 && process.waitForReadyRead(RunTimeoutMs))
        out += process.readAllStandardOutput();
    QVERIFY2(out.count('\n') >= 2, out.constData());
    QVERIFY2(out.contains(" 4500 мкА  флаги: нет  HART: ГОТОВ  подчиненные: 0x0001\n"),
             out.constData());
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(RunTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The rfc4180 dialect uses commas. After the header each row holds the time, 4500, zero flags
    // and modem state, slave mask 1 (the 0x0001 of the text line) and link 1.
    const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
    // At least the header and the two polls already seen; more may have been written before the
    // signal arrived.
    QVERIFY(rows.size() >= 3);
    QCOMPARE(rows.first(),
             QByteArray("time,current_ua,data_flags,module_flags,modem_state,slave_mask,link"));
    for (const QByteArray &row : rows.mid(1))
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[0-9:.]+,4500,0,0,0,1,1$"))
                .match(QString::fromUtf8(row))
                .hasMatch(),
            row.constData());

    // The same file in the default dialect would mix two dialects under one header: refused.
    const Run mixed = run({ "watch", "--period", "20", "--count", "1", "--csv", csvPath });
    QCOMPARE(mixed.exitCode, 1);
    QVERIFY2(mixed.err.contains("начинается не с заголовка"), mixed.err.constData());
}

namespace {
// Reads lines of `process`'s standard output until `done` holds for what was read.
QByteArray readUntil(QProcess &process, const std::function<bool(const QByteArray &)> &done)
{
    // Returns when done holds or when waitForReadyRead fails, on timeout or on exit, so the
    // caller's later checks must catch a short result.
    QByteArray out;
    while (!done(out) && process.waitForReadyRead(RunTimeoutMs))
        out += process.readAllStandardOutput();
    return out;
}

QDateTime pollTime(const QByteArray &line)
{
    // The stamp is the text before the first space. A line without a valid stamp gives an invalid
    // QDateTime, for which msecsTo returns 0, so the spacing check below fails on it.
    return QDateTime::fromString(QString::fromUtf8(line.left(line.indexOf(' '))),
                                 Qt::ISODateWithMs);
}
} // namespace

// While the module is silent every poll waits out its tries, far longer than the period. The
// polls missed meanwhile are not made up afterwards in a burst: each poll starts at least one
// period after the one before, and each failed one is a line of its own in stdout and the CSV.
void TestVk280ctlSim::watchAfterAnOutageDoesNotCatchUp()
{
    // 200 ms is short against a silent poll that waits out all its tries, so several periods pass
    // during each lost poll.
    constexpr qint64 PeriodMs = 200;
    const QString csvPath = dir.filePath(QStringLiteral("outage.csv"));
    QFile::remove(csvPath);
    QProcess process;
    process.start(program,
                  linkArguments() << "watch"
                                  << "--period" << QString::number(PeriodMs) << "--csv" << csvPath);
    QVERIFY(process.waitForStarted());
    // One good poll first, then silence until two lost lines have appeared, then the link back
    // until four good lines follow the last lost one.
    QByteArray out
        = readUntil(process, [](const QByteArray &text) { return text.contains("мкА"); });
    QCOMPARE(sim->control(QStringLiteral("silence on")), QStringLiteral("ok"));
    out += readUntil(process, [](const QByteArray &text) { return text.count("Связь 0") >= 2; });
    QCOMPARE(sim->control(QStringLiteral("silence off")), QStringLiteral("ok"));
    out += readUntil(process, [](const QByteArray &text) {
        // Only lines after the last lost-link line are counted, so the four good lines are the
        // ones after the outage.
        return text.mid(text.lastIndexOf("Связь 0")).count("мкА") >= 4;
    });
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(RunTimeoutMs));
    // Whatever was written between the last read and the exit.
    out += process.readAllStandardOutput();
    QCOMPARE(process.exitCode(), 0);

    const QList<QByteArray> lines = out.trimmed().split('\n');
    // Each pair of adjacent lines is checked: with no catch-up burst no two polls can start closer
    // than one period, less the 5 ms slack.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A few ms for the wall clock the lines are stamped with against the steady one the
        // watch counts its period on.
        const qint64 apart = pollTime(lines[i - 1]).msecsTo(pollTime(lines[i]));
        QVERIFY2(
            apart >= PeriodMs - 5,
            qPrintable(QStringLiteral("%1 ms apart:\n%2\n%3")
                           .arg(apart)
                           .arg(QString::fromUtf8(lines[i - 1]), QString::fromUtf8(lines[i]))));
    }
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
    // Drops the header, so each remaining row pairs with the stdout line at the same index.
    rows.removeFirst();
    QCOMPARE(rows.size(), lines.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool lost = lines[i].endsWith("Связь 0");
        // In the default dialect each row starts with the same timestamp as its stdout line,
        // followed by ';'.
        QVERIFY2(rows[i].startsWith(lines[i].left(lines[i].indexOf(' ')) + ';'),
                 rows[i].constData());
        // A lost poll leaves its six value fields empty and ends with link 0; a good one ends with
        // link 1.
        QVERIFY2(rows[i].endsWith(lost ? ";;;;;;0" : ";1"), rows[i].constData());
    }
}

// A CSV that reaches the file-size limit: the watch ends with the tool's message and the file
// ends with a whole line, instead of the system killing the program mid-line.
void TestVk280ctlSim::fileSizeLimitStopsTheWatchWithAMessage()
{
    const QString csvPath = dir.filePath(QStringLiteral("limited.csv"));
    QFile::remove(csvPath);
    QProcess process;
    // Runs in the child before the program starts. SIGXFSZ is reset to its default action, which
    // ends a process, so an ignored disposition inherited from the test runner cannot hide whether
    // the tool deals with the limit itself.
    process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit {};
        // Keeps the hard limit as it is and lowers only the soft limit, to 400 bytes, which is
        // reached after a few rows.
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 400;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // No --count, so only the size limit can end this watch before the timeout.
    process.start(program,
                  linkArguments() << "watch"
                                  << "--period"
                                  << "10"
                                  << "--csv" << csvPath);
    QVERIFY(process.waitForFinished(RunTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(
        process.readAllStandardError(),
        QStringLiteral("Не удалось записать %1: файл слишком большой\n").arg(csvPath).toUtf8());
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray content = csv.readAll();
    // The file stops on a complete row ending in link 1, not on a partly written one.
    QVERIFY2(content.endsWith(";1\n"), content.constData());
}

void TestVk280ctlSim::scanShowsProgressAndStopsOnASignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// On a terminal the scan tells where it is; a signal ends it with what it found so far.
void TestVk280ctlSim::scanShowsProgressAndStopsOnASignal()
{
    QFETCH(int, signal);
    // terminal is the pty's master end that the test reads, and side is the end the child gets as
    // its stderr.
    int terminal = -1;
    int side = -1;
    QCOMPARE(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    QProcess process;
    // Only stderr becomes the terminal; stdout stays a pipe, so progress goes to the terminal
    // while the found modules remain readable from stdout.
    process.setChildProcessModifier([side] { ::dup2(side, STDERR_FILENO); });
    process.start(program, linkArguments() << "scan");
    QVERIFY(process.waitForStarted());
    ::close(side);

    // Station 1 answers; once the scan has passed station 5 it has found it.
    QByteArray progress;
    pollfd wait { terminal, POLLIN, 0 };
    // Reads chunks until the progress for station 6 of 247, with one found, appears, or until a
    // poll times out or a read returns nothing.
    while (!progress.contains("адрес 6 (6 из 247), найдено: 1")
           && ::poll(&wait, 1, RunTimeoutMs) == 1) {
        char chunk[256];
        const ssize_t got = ::read(terminal, chunk, sizeof chunk);
        if (got <= 0)
            break;
        progress.append(chunk, got);
    }
    QVERIFY2(progress.contains("19200 бод None, адрес 6 (6 из 247), найдено: 1"),
             progress.constData());
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(RunTimeoutMs));
    ::close(terminal);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // Stdout holds station 1's line first and the interrupted notice last, so what was found
    // before the signal is still printed.
    QVERIFY2(out.startsWith(QStringLiteral("Адрес 1, 19200 бод None: VK (7)280, номер A280")),
             qPrintable(out));
    QVERIFY2(out.endsWith(QStringLiteral("\nПоиск прерван.\n")), qPrintable(out));
}

void TestVk280ctlSim::informationOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    // VK_EXPECTED_VERSION comes from the build, so the check follows the version being built.
    QTest::newRow("version") << QStringList { "--version" } << QString()
                             << QStringLiteral("vk280ctl " VK_EXPECTED_VERSION "\n");
    QTest::newRow("version in JSON") << QStringList { "--version", "--json" } << "version"
                                     << QStringLiteral(VK_EXPECTED_VERSION);
    // --json comes before --help here, so the JSON form holds whichever order the options take.
    QTest::newRow("help in JSON") << QStringList { "--json", "--help" } << "help"
                                  << QStringLiteral("Использование: vk280ctl");
}

void TestVk280ctlSim::informationOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, key);
    QFETCH(QString, text);

    const qsizetype before = sim->logLines().size();
    // No port is given, and the transaction check below shows these options never use the link.
    const Run result = run(arguments, false);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    if (key.isEmpty()) {
        QCOMPARE(QString::fromUtf8(result.out), text);
    } else {
        // JSON output is one line with the text under the row's key, checked by its start only.
        QCOMPARE(result.out.count('\n'), 1);
        QVERIFY2(parseObject(result.out).value(key).toString().startsWith(text),
                 result.out.constData());
    }
    QCOMPARE(sim->transactions(before), QStringList());
}

// The same module behind a gateway on the loopback: Modbus TCP and RTU frames over TCP.
void TestVk280ctlSim::throughGateway_data()
{
    QTest::addColumn<int>("gateway"); // index into the sim's network names
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // the start of stdout
    QTest::addColumn<QString>("err"); // %1: the gateway's name

    // Index 0 is the plain TCP gateway and index 1 the one carrying RTU frames over TCP; both must
    // read the same current as on the pty.
    QTest::newRow("modbus tcp status")
        << 0 << QStringList { "status" } << "" << 0 << "Выходной ток: 12000 мкА\n"
        << "";
    QTest::newRow("rtu over tcp status")
        << 1 << QStringList { "status" } << "" << 0 << "Выходной ток: 12000 мкА\n"
        << "";
    // A silent module behind either gateway is reported with the gateway's name instead of a port
    // and baud rate.
    QTest::newRow("modbus tcp, silent module")
        << 0 << QStringList { "status" } << "silence on" << 3 << ""
        << "Нет ответа! Шлюз %1, адрес 1.\n";
    QTest::newRow("rtu over tcp, silent module")
        << 1 << QStringList { "status" } << "silence on" << 3 << ""
        << "Нет ответа! Шлюз %1, адрес 1.\n";
    // A gateway says at once that nothing answered at that address.
    QTest::newRow("modbus tcp, no such station")
        << 0 << QStringList { "--station", "9", "status" } << "" << 3 << ""
        << "Нет ответа! Шлюз %1, адрес 9.\n";
    QTest::newRow("modbus tcp, exception reply")
        << 0 << QStringList { "status" } << "exception 2 6" << 4 << ""
        << "Недопустимый адрес данных.\n";
}

// Starts the sim's two network listeners, gets the name of the one the row picks and runs the
// program against that name alone, without the pty's link arguments.
void TestVk280ctlSim::throughGateway()
{
    QFETCH(int, gateway);
    QFETCH(QStringList, arguments);
    QFETCH(QString, control);
    QFETCH(QString, err);
    // Port 0 lets the system pick free ports; networkNames then reports the loopback address and
    // port each listener got.
    QVERIFY2(sim->start({ "--tcp", "0", "--rtu-tcp", "0" }), qPrintable(sim->errorString()));
    const QString name = sim->networkNames().value(gateway);
    QVERIFY(name.startsWith(u"tcp:127.0.0.1:") || name.startsWith(u"rtu-tcp:127.0.0.1:"));
    if (!control.isEmpty())
        QCOMPARE(sim->control(control), QStringLiteral("ok"));

    // withPort false: the name after --port is the only link the program gets.
    const Run result = run(QStringList { "--port", name } + arguments, false);
    QTEST(result.exitCode, "exitCode");
    QFETCH(QString, out);
    QVERIFY2(result.out.startsWith(out.toUtf8()), result.out.constData());
    // Rows without %1 in err compare it unchanged, so the empty err of a success requires stderr
    // to be empty.
    QCOMPARE(QString::fromUtf8(result.err), err.arg(name));
}

// A port where nothing listens: the port line's refusal and the reason under it.
void TestVk280ctlSim::gatewayThatCannotBeReached()
{
    // Asks for a port the system gives, then stops the sim, so that port is known and nothing
    // listens on it any more.
    QVERIFY2(sim->start({ "--tcp", "0" }), qPrintable(sim->errorString()));
    const QString name = sim->networkNames().value(0);
    sim->stop();

    const Run result = run({ "--port", name, "status" }, false);
    QCOMPARE(result.exitCode, 3);
    // The name appears twice: once in the opening failure and once in the reason that follows on
    // the same line.
    QCOMPARE(QString::fromUtf8(result.err),
             QStringLiteral("Невозможно открыть %1 Шлюз %1 отказал в соединении: на этом порту "
                            "никто не слушает (проверьте номер порта и что шлюз включен).\n")
                 .arg(name));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the test itself also needs no display.
QTEST_GUILESS_MAIN(TestVk280ctlSim)
#include "tst_vk280ctl_sim.moc"
