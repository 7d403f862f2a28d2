// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a user gets it: built by cpack from the build tree, unpacked into a
// scratch root with dpkg -x, and the unpacked tool started under Xvfb against the unpacked
// vk280-sim, with its settings in the user's configuration folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <memory>

namespace {
// The result of one program run; it stays at -1 when the program timed out or did not exit
// normally.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Runs a program to its end; stdout and stderr together.
Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    // Waits up to two minutes; after that the program is killed, and the output is replaced by a
    // note saying it did not finish.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.output = program + QStringLiteral(" did not finish: ") + process.errorString();
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    // An exit that is not normal gives -1, so a crash is never read as a success code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The account the unpacked programs run under. As root every folder is writable, which an
// installed tool never meets, so the programs drop to "nobody"; anyone else runs them as
// themselves and the private folder is made read-only instead, as /usr is for them.
struct Account
{
    // Set only when the tests run as root, together with the ids of nobody.
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Does nothing unless the account drops rights; otherwise the modifier runs in the child after
// fork, before exec.
void runAs(QProcess &process, const Account &account)
{
    if (!account.drop)
        return;
    // The lambda takes a copy, since it runs later, when the process starts.
    const Account who = account;
    process.setChildProcessModifier([who] {
        // Supplementary groups and the gid are changed before the uid, because once the uid is no
        // longer root the gid can no longer be changed; if any step fails the child exits with 126
        // and the program never runs.
        if (setgroups(0, nullptr) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0)
            _exit(126);
    });
}

// Asks the process to end, gives it five seconds, then kills it.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// An empty string when the file cannot be opened, so the callers' checks on its contents fail
// instead of erroring.
QString contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class TestPackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlFields();
    void filesWhereTheyBelong();
    void documentLinksLeadSomewhere();
    void lintianFindsNothingUnexplained();
    void metainfoValidates();
    void completionOfVk280ctl_data();
    void completionOfVk280ctl();
    void installedToolAnswersVersion();
    void installedToolRunsAgainstInstalledSim();

private:
    // A path inside the unpacked root, such as "usr/bin/VK280_View".
    QString rooted(const QString &relative) const { return m_root + u'/' + relative; }

    // Everything made by these tests lives under this folder and goes with it.
    QTemporaryDir m_scratch;
    QString m_package;
    QString m_root;
    // For example "usr/lib/..."; initTestCase finds it through the link, not by a fixed name.
    QString m_privateDir; // relative to m_root: where the link in /usr/bin leads
    Account m_account;
};

void TestPackage::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // Group and others may read and enter the scratch folder, so the account the programs drop to
    // can reach the unpacked files and the home folder under it.
    QFile::setPermissions(m_scratch.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    // The account is dropped only for root.
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        QVERIFY2(nobody, "no user nobody to run the unpacked tool as");
        m_account = { true, nobody->pw_uid, nobody->pw_gid };
    }

    // A package directory of its own, so a `make package` meanwhile is not disturbed.
    const QString out = m_scratch.filePath(QStringLiteral("out"));
    // Builds the package into the scratch folder's "out" subfolder using the build tree's cpack
    // configuration.
    const Run cpack = run(
        QStringLiteral(CPACK_COMMAND),
        { QStringLiteral("--config"), QStringLiteral(CPACK_CONFIG), QStringLiteral("-B"), out });
    QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
    const QStringList packages = QDir(out).entryList({ QStringLiteral("*.deb") }, QDir::Files);
    // Exactly one package is expected, and its name must start with vk280-view_, the version and
    // an underscore.
    QCOMPARE(packages.size(), 1);
    m_package = QDir(out).filePath(packages.first());
    QVERIFY2(packages.first().startsWith(QStringLiteral("vk280-view_" VK_VERSION "_")),
             qPrintable(packages.first()));

    m_root = m_scratch.filePath(QStringLiteral("root"));
    // dpkg-deb -x unpacks the files under the root without installing anything.
    const Run unpack = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), m_package, m_root });
    QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));

    // The tool's private folder, found as a user's shell finds it.
    const QFileInfo command(rooted(QStringLiteral("usr/bin/VK280_View")));
    QVERIFY2(command.isSymLink(), qPrintable(command.filePath()));
    // The folder of the link's target, made relative to the root; every later path into the
    // private folder is built from it.
    m_privateDir = QDir(m_root).relativeFilePath(QFileInfo(command.symLinkTarget()).path());
    QVERIFY2(m_privateDir.startsWith(QStringLiteral("usr/lib/")), qPrintable(m_privateDir));
}

void TestPackage::cleanupTestCase()
{
    // Made read-only by the run of a user other than root; writable again so it can go.
    QFile::setPermissions(rooted(m_privateDir),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestPackage::controlFields()
{
    // dpkg-deb -f prints each named field of the control file on a line of its own, as "Name:
    // value".
    const Run fields = run(QStringLiteral("dpkg-deb"),
                           { QStringLiteral("-f"), m_package, QStringLiteral("Package"),
                             QStringLiteral("Version"), QStringLiteral("Depends") });
    QVERIFY2(fields.exitCode == 0, qPrintable(fields.output));
    // The newline makes the match cover the whole value, so a longer package name would not pass.
    QVERIFY2(fields.output.contains(QStringLiteral("Package: vk280-view\n")),
             qPrintable(fields.output));
    QVERIFY2(fields.output.contains(QStringLiteral("Version: " VK_VERSION "\n")),
             qPrintable(fields.output));
    // Computed from the binaries: the widgets for the tool, libmodbus for libkalvex; and Qt's
    // translations, which no binary links.
    for (const char *dependency : { "libqt6widgets6", "libqt6gui6", "libmodbus5", "libc6",
                                    "qt6-translations-l10n", "libqt6sql6-sqlite" })
        QVERIFY2(fields.output.contains(QLatin1String(dependency)), qPrintable(fields.output));
}

void TestPackage::filesWhereTheyBelong()
{
    // The private folder must hold exactly these files; the list is sorted to match the listing
    // sorted by name.
    QStringList expected { QStringLiteral("libkalvex.so"), QStringLiteral("VK280_View") };
    QStringList commands { QStringLiteral("VK280_View") };
    // Set at build time; when it is on, two more programs go into the private folder and vk280ctl
    // gets a link in /usr/bin.
    if (WITH_VK280CTL) {
        expected << QStringLiteral("vk280ctl") << QStringLiteral("vk280-certificate");
        commands << QStringLiteral("vk280ctl");
    }
    expected.sort();
    QCOMPARE(QDir(rooted(m_privateDir)).entryList(QDir::Files, QDir::Name), expected);
    for (const QString &command : commands) {
        const QFileInfo link(rooted(QStringLiteral("usr/bin/") + command));
        QVERIFY2(link.isSymLink(), qPrintable(link.filePath()));
        // Each command's link in /usr/bin resolves to the file of the same name in the private
        // folder, and that file is executable.
        QCOMPARE(link.symLinkTarget(), rooted(m_privateDir + u'/' + command));
        QVERIFY(QFileInfo(link.symLinkTarget()).isExecutable());
    }
    // vk280-sim is expected in /usr/bin itself, not behind a link, yet it still has its own manual
    // page.
    QVERIFY(QFileInfo(rooted(QStringLiteral("usr/bin/vk280-sim"))).isExecutable());
    for (const QString &command : commands + QStringList { QStringLiteral("vk280-sim") })
        QVERIFY2(
            QFileInfo::exists(rooted(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(command))),
            qPrintable(command));

    const QString desktop
        = contentOf(rooted(QStringLiteral("usr/share/applications/vk280-view.desktop")));
    // Newlines on both sides make these whole-line matches within the desktop entry.
    QVERIFY2(desktop.contains(QStringLiteral("\nExec=VK280_View\n")), qPrintable(desktop));
    QVERIFY2(desktop.contains(QStringLiteral("\nIcon=vk280_view\n")), qPrintable(desktop));
    QVERIFY(QFileInfo::exists(
        rooted(QStringLiteral("usr/share/icons/hicolor/256x256/apps/vk280_view.png"))));

    // The README with the guides beside it as in the sources.
    const QString doc = QStringLiteral("usr/share/doc/vk280-view/");
    QVERIFY(contentOf(rooted(doc + QStringLiteral("README.md"))).startsWith("# VK280_View\n"));
    QVERIFY(contentOf(rooted(doc + QStringLiteral("docs/user-guide.md")))
                .contains(QStringLiteral("\n## The settings file\n")));
    QVERIFY(contentOf(rooted(doc + QStringLiteral("docs/virtual-module.md")))
                .startsWith(QStringLiteral("# The virtual module (vk280-sim)\n")));
}

void TestPackage::documentLinksLeadSomewhere()
{
    const QString doc = rooted(QStringLiteral("usr/share/doc/vk280-view"));
    QStringList documents { doc + QStringLiteral("/README.md") };
    for (const QFileInfo &guide :
         QDir(doc + QStringLiteral("/docs")).entryInfoList({ QStringLiteral("*.md") }, QDir::Files))
        documents << guide.filePath();
    QVERIFY2(documents.size() > 1, "no guides beside the README");
    // A link to a file of ours; web addresses and places within the same page are left out.
    static const QRegularExpression link(QStringLiteral(R"(\]\(([^)#:\s]+)(#[^)]*)?\))"));
    QStringList broken;
    for (const QString &document : documents) {
        const QDir folder = QFileInfo(document).dir();
        const QString text = contentOf(document);
        QVERIFY2(!text.isEmpty(), qPrintable(document));
        for (const QRegularExpressionMatch &found : link.globalMatch(text)) {
            // The target is taken relative to the folder of the document that links to it.
            const QFileInfo target(folder.filePath(found.captured(1)));
            bool leads = target.exists();
            // A link that leaves the package (the licence) must lead to a file every Debian
            // system has.
            if (!leads && target.isSymLink())
                leads = QFileInfo::exists(u'/'
                                          + QDir(m_root).relativeFilePath(target.symLinkTarget()));
            if (!leads)
                broken << QDir(m_root).relativeFilePath(document) + QStringLiteral(": ")
                        + found.captured(1);
        }
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
}

void TestPackage::lintianFindsNothingUnexplained()
{
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        QSKIP("lintian is not installed (scripts/bootstrap installs it)");
    const Run lintian
        = run(QStringLiteral("lintian"), { QStringLiteral("--no-tag-display-limit"), m_package });
    // Either exit code is accepted; the verdict rests on the "E:" and "W:" lines below.
    QVERIFY2(lintian.exitCode == 0 || lintian.exitCode == 2, qPrintable(lintian.output));
    QStringList complaints;
    for (const QString &line : lintian.output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("E: ")) || line.startsWith(QStringLiteral("W: ")))
            complaints << line;
    }
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(u'\n')));

    const QString overrides
        = contentOf(rooted(QStringLiteral("usr/share/lintian/overrides/vk280-view")));
    QVERIFY2(!overrides.isEmpty(), "no lintian override file in the package");
    // Every override line must sit in a block that has a comment line above it; a blank line ends
    // the block. So "# why", "tag-a", "tag-b" passes, but a tag after a blank line with no new
    // comment fails.
    bool reasonAbove = false;
    for (const QString &line : overrides.split(u'\n')) {
        if (line.startsWith(u'#')) {
            reasonAbove = true;
        } else if (line.trimmed().isEmpty()) {
            reasonAbove = false;
        } else {
            QVERIFY2(reasonAbove, qPrintable(QStringLiteral("override without a reason: ") + line));
        }
    }
}

void TestPackage::metainfoValidates()
{
    if (QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty())
        QSKIP("appstreamcli is not installed (scripts/bootstrap installs it)");
    // Validates offline and pedantically, so a warning also gives a non-zero exit.
    const Run validate = run(
        QStringLiteral("appstreamcli"),
        { QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
          rooted(QStringLiteral("usr/share/metainfo/vk280-view.metainfo.xml")) });
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output));
    // It names the menu entry the package installs.
    const QString metainfo
        = contentOf(rooted(QStringLiteral("usr/share/metainfo/vk280-view.metainfo.xml")));
    QVERIFY(metainfo.contains(QStringLiteral(">vk280-view.desktop</launchable>")));
    QVERIFY(QFileInfo::exists(rooted(QStringLiteral("usr/share/applications/vk280-view.desktop"))));
}

void TestPackage::completionOfVk280ctl_data()
{
    // The command line up to the cursor; a trailing space means a new, empty word is being
    // completed.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("command") << "vk280ctl st" << QStringList { "status" };
    QTest::newRow("after the link options")
        << "vk280ctl --port COM2 --parity none sc" << QStringList { "scan" };
    QTest::newRow("global option") << "vk280ctl --pa" << QStringList { "--parity" };
    QTest::newRow("parity") << "vk280ctl --parity " << QStringList { "even", "none", "odd" };
    QTest::newRow("speed") << "vk280ctl --baud 1" << QStringList { "115200", "19200" };
    QTest::newRow("params") << "vk280ctl params " << QStringList { "set" };
    QTest::newRow("params set") << "vk280ctl params set --in"
                                << QStringList { "--input", "--integration" };
    QTest::newRow("output mode") << "vk280ctl params set --output "
                                 << QStringList { "0-20", "4-20", "off" };
    QTest::newRow("watch") << "vk280ctl watch --c" << QStringList { "--count", "--csv" };
    QTest::newRow("scan") << "vk280ctl --station 3 scan --"
                          << QStringList { "--all", "--stations" };
}

// The installed completion, loaded the way bash-completion loads it, asked for the last word.
void TestPackage::completionOfVk280ctl()
{
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    const QString framework = QStringLiteral("/usr/share/bash-completion/bash_completion");
    if (!QFileInfo::exists(framework))
        QSKIP("bash-completion is not installed (scripts/bootstrap installs it)");
    // $1 is the framework, $2 the installed completion and $3 the line. The script builds the
    // COMP_ variables as bash would, adds an empty word for a trailing space, calls _vk280ctl with
    // the command, the current word and the one before, and prints COMPREPLY sorted in the C
    // locale so the order is fixed.
    const QString script = QStringLiteral(
        "source \"$1\"; source \"$2\"\n"
        "COMP_LINE=$3; COMP_POINT=${#COMP_LINE}\n"
        "read -ra COMP_WORDS <<<\"$COMP_LINE\"\n"
        "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "_vk280ctl vk280ctl \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort\n");
    const Run completion
        = run(QStringLiteral("bash"),
              { QStringLiteral("-c"), script, QStringLiteral("complete"), framework,
                rooted(QStringLiteral("usr/share/bash-completion/completions/vk280ctl")), line });
    QVERIFY2(completion.exitCode == 0, qPrintable(completion.output));
    QCOMPARE(completion.output.split(u'\n', Qt::SkipEmptyParts), expected);
}

void TestPackage::installedToolAnswersVersion()
{
    // Started through the /usr/bin link, as the invoking user, with the system environment.
    const Run version
        = run(rooted(QStringLiteral("usr/bin/VK280_View")), { QStringLiteral("--version") });
    QCOMPARE(version.exitCode, 0);
    // The whole output must be this one line.
    QCOMPARE(version.output, QStringLiteral("VK280_View " VK_VERSION "\n"));
}

void TestPackage::installedToolRunsAgainstInstalledSim()
{
    // The user's own folder: home, configuration, the sim's port link and log.
    const QString home = m_scratch.filePath(QStringLiteral("home"));
    const QString config = home + QStringLiteral("/config");
    const QString runtime = home + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(config + QStringLiteral("/VK280_View")));
    QVERIFY(QDir().mkpath(runtime));
    // Only the owner may use the runtime folder, as XDG_RUNTIME_DIR is expected to be private.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString link = home + QStringLiteral("/com");
    const QString log = home + QStringLiteral("/sim.log");
    // Station 5 and the sim's link as the port: the tool reaches the module only if it read
    // this file. No parity, which every pty takes.
    const QByteArray settings = "[Port]\nName=" + QFile::encodeName(link)
        + "\nBaud=19200\nParity=0\n[Station]\nAddress=5\n";
    const QString settingsFile = config + QStringLiteral("/VK280_View/VK280_View.ini");
    {
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    // As root, the user's folders and the settings file go to nobody so the dropped programs can
    // use them; otherwise the private folder is made read-only, as an installed /usr would be.
    if (m_account.drop) {
        for (const QString &path :
             { home, config, config + QStringLiteral("/VK280_View"), settingsFile, runtime })
            QCOMPARE(chown(QFile::encodeName(path).constData(), m_account.uid, m_account.gid), 0);
    } else {
        QVERIFY(QFile::setPermissions(rooted(m_privateDir),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // Passes when the test process cannot write to the private folder, or when the programs drop
    // to another account.
    QVERIFY2(access(QFile::encodeName(rooted(m_privateDir)).constData(), W_OK) != 0
                 || m_account.drop,
             "the private folder must not be writable for the tool");

    QProcess xvfb;
    // With -displayfd 1, Xvfb picks a free display and writes its number on standard output; -ac
    // turns off access control, so the dropped account can connect too.
    xvfb.start(QStringLiteral("Xvfb"),
               { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp"), QStringLiteral("-ac"), QStringLiteral("-noreset") });
    QVERIFY2(xvfb.waitForStarted(), qPrintable(xvfb.errorString()));
    // The guards stop the processes on every way out of the test, failed checks included, in
    // reverse order: tool, sim, then Xvfb.
    const auto stopXvfb = qScopeGuard([&xvfb] { stop(xvfb); });
    // Waits for the number or for Xvfb to exit; an exit leaves no line, which the size check below
    // catches.
    QVERIFY2(
        QTest::qWaitFor([&xvfb] { return xvfb.canReadLine() || xvfb.state() != QProcess::Running; },
                        20000),
        "Xvfb gave no display number");
    const QString display = u':' + QString::fromLatin1(xvfb.readLine()).trimmed();
    QVERIFY2(display.size() > 1, "Xvfb gave no display number");

    // Starts from an empty environment, not the system's, so only these variables reach the
    // programs and every user folder is in the scratch area.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess sim;
    sim.setProcessEnvironment(environment);
    // The sim's errors go straight to the test's output; its standard output is kept for the
    // failure message.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    runAs(sim, m_account);
    sim.start(rooted(QStringLiteral("usr/bin/vk280-sim")),
              { QStringLiteral("--link"), link, QStringLiteral("--log"), log,
                QStringLiteral("--station"), QStringLiteral("5") });
    const auto stopSim = qScopeGuard([&sim] { stop(sim); });
    QVERIFY2(sim.waitForStarted(), qPrintable(sim.errorString()));
    // Waits until the sim makes its port link or exits; the second check separates an exit from
    // success.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return QFileInfo::exists(link) || sim.state() != QProcess::Running; }, 20000)
                 && QFileInfo::exists(link),
             qPrintable(QStringLiteral("vk280-sim made no port: ")
                        + QString::fromLocal8Bit(sim.readAll())));

    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    runAs(tool, m_account);
    tool.start(rooted(QStringLiteral("usr/bin/VK280_View")), { QStringLiteral("--poll") });
    const auto stopTool = qScopeGuard([&tool] { stop(tool); });
    QVERIFY2(tool.waitForStarted(), qPrintable(tool.errorString()));
    // Polls answered at station 5: the unpacked tool bound the unpacked libkalvex and took its
    // port and address from the configuration folder.
    const QString poll = QStringLiteral("station=5 fn=3 first=1024 count=3 result=ok");
    // Ends early if the tool exits, but then the check below fails because the tool is no longer
    // running.
    const bool polled = QTest::qWaitFor(
        [&] { return contentOf(log).count(poll) >= 3 || tool.state() != QProcess::Running; },
        30000);

    // Taken before the verdict, so a failing run also leaves a picture; a failed screenshot only
    // gives a warning.
    const Run picture
        = run(QStringLiteral(SCREENSHOT_PATH), { QStringLiteral(PICTURE_PATH) }, environment);
    if (picture.exitCode != 0)
        qWarning("no screenshot: %s", qPrintable(picture.output));
    else
        qInfo("screenshot of the installed tool: %s", PICTURE_PATH);
    QVERIFY2(polled && tool.state() == QProcess::Running,
             qPrintable(QString::fromLocal8Bit(tool.readAll()) + contentOf(log).right(500)));

    // Starting writes no settings anywhere: the private folder holds what the package put there,
    // the file read is as it was.
    QVERIFY(!QFileInfo::exists(rooted(m_privateDir + QStringLiteral("/VK280_View.ini"))));
    QFile read(settingsFile);
    QVERIFY(read.open(QIODevice::ReadOnly));
    // The settings file read is byte for byte what the test wrote.
    QCOMPARE(read.readAll(), settings);
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
