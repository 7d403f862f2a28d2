// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"
#include "cli/failure.h"
#include "cli/history.h"
#include "cli/options.h"
#include "cli/report.h"

#include "app/settings.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "platform/executable.h"
#include "platform/messagebox.h"
#include "platform/oserror.h"
#include "platform/versioninfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The window's settings file: the one beside the window's executable, which lies beside us.
// Gives its name.
QString loadWindowSettings()
{
    // The executable path is briefly pointed at the window's binary in the same directory, so the
    // link settings and the settings-file name resolve as the window would find them. It is reset
    // to empty afterwards. Both calls must stay between the override and the reset.
    const QFileInfo self(platform::ExecutablePath());
#ifdef _WIN32
    const QString window = QStringLiteral("VK280_View.exe");
#else
    const QString window = QStringLiteral("VK280_View");
#endif
    platform::OverrideExecutablePath(self.absolutePath() + u'/' + window);
    LoadModbusParams();
    const QString file = SettingsFileName();
    platform::OverrideExecutablePath({});
    return file;
}

// Only the link options given on the command line replace what the window's settings held.
void applyOverrides(const Invocation &invocation)
{
    if (invocation.port)
        ModbusParams.PortName = *invocation.port;
    if (invocation.baud)
        ModbusParams.Baud = *invocation.baud;
    if (invocation.parity)
        ModbusParams.Parity = *invocation.parity;
    if (invocation.station)
        ModbusParams.Station = *invocation.station;
}

// --help and --version: a text for a person, or one JSON object with --json.
void answerInformation(const Invocation &invocation, const Report &report)
{
    // Empty when the executable carries no version resource.
    const QString version
        = platform::VersionString(QStringLiteral("FileVersion")).value_or(QString());
    if (report.json()) {
        const QJsonObject object = invocation.help
            ? QJsonObject { { QStringLiteral("help"), HelpText() } }
            : QJsonObject { { QStringLiteral("version"), version } };
        WriteOutLine(QJsonDocument(object).toJson(QJsonDocument::Compact));
        return;
    }
    WriteOutLine((invocation.help ? HelpText() : QStringLiteral("vk280ctl ") + version).toUtf8());
}
} // namespace

int main(int argc, char *argv[])
{
    platform::IgnoreFileSizeSignal();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vk280ctl"));
    // Drops the program name, leaving only the arguments.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Known before the command line is read, so that a usage error is JSON too.
    const Report report(arguments.contains(QStringLiteral("--json")));

    try {
        // Parse errors are thrown inside the try, so they are reported in the chosen format like
        // any other failure.
        const Invocation invocation = ParseInvocation(arguments);
        if (invocation.help || invocation.version) {
            answerInformation(invocation, report);
            return int(ExitCode::Success);
        }
        // The link layer's boxes (no library, a port that does not open) become error lines.
        platform::SetMessageBoxPresenter([&report](const platform::MessageBoxRequest &request) {
            // Each box becomes an error line, and returning its default button lets the link code
            // carry on as if that button were chosen. The message is therefore already out when
            // LinkOpenError is caught.
            report.error(ExitCode::LinkFailure, request.text);
            return request.defaultButton;
        });
        // Installed before any command runs, so that LinkFailureCode sees the last register
        // access.
        TrackLinkState();
        const QString settingsFile = loadWindowSettings();
        // History commands use the database, so they never connect, and the port overrides are not
        // applied to them.
        if (IsHistoryCommand(invocation))
            return int(RunHistoryCommand(invocation, report, settingsFile));
        applyOverrides(invocation);

        // Each command calls this when it needs the link. With openPort false, only the library is
        // bound.
        const Connect connect = [](bool openPort) {
            if (!LoadLinkLibrary())
                throw LinkOpenError();
            if (openPort
                && !OpenPort(ModbusParams.PortName, ModbusParams.Baud, ModbusParams.Parity))
                throw LinkOpenError();
        };
        return int(RunCommand(invocation, report, connect));
    } catch (...) {
        // ReportCurrentException rethrows the exception caught here to pick its message and exit
        // status.
        return int(ReportCurrentException(report));
    }
}
