// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/failure.h"

#include "cli/options.h"
#include "cli/report.h"
#include "common/errortext.h"
#include "link/commerror.h"
#include "link/linkstate.h"

#include <exception>

namespace {
qint32 lastLinkCode = 0;

bool isModbusException(qint32 code)
{
    return code >= 1 && code <= 8;
}
} // namespace

void TrackLinkState()
{
    SetLinkStateSink([](qint32 code) { lastLinkCode = code; });
}

ExitCode LinkFailureCode()
{
    return isModbusException(lastLinkCode) ? ExitCode::ModuleRefusal : ExitCode::LinkFailure;
}

ExitCode ReportCurrentException(const Report &report)
{
    // The window shows these texts through its top-level display, which ends them with a full
    // stop where they have none.
    try {
        throw;
    } catch (const LinkOpenError &) {
        return ExitCode::LinkFailure;
    } catch (const UsageError &error) {
        return report.error(ExitCode::BadArguments, error.message());
    } catch (const ECommError &error) {
        return report.error(LinkFailureCode(), TopLevelErrorText(error.message()));
    } catch (const ModuleError &error) {
        return report.error(ExitCode::ModuleRefusal, TopLevelErrorText(error.message()));
    } catch (const FileError &error) {
        return report.error(ExitCode::Failure, error.message());
    } catch (const Exception &error) {
        // The checks the window makes of what the engineer typed.
        return report.error(ExitCode::BadArguments, TopLevelErrorText(error.message()));
    } catch (const std::exception &error) {
        return report.error(ExitCode::Failure, QString::fromUtf8(error.what()));
    }
}
