// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// vk280ctl's exit status, as --help and the manual page list them.
enum class ExitCode : int {
    Success = 0,
    // Anything else that went wrong, e.g. a file that cannot be written.
    Failure = 1,
    // The command line, or a value in it that the window would refuse too.
    BadArguments = 2,
    // No link library, a port that does not open, no answer, a CRC error.
    LinkFailure = 3,
    // The module answered with a Modbus exception, or with data the tool does not accept.
    ModuleRefusal = 4,
    // A scan stopped by SIGINT or SIGTERM, after printing what it had found (128 + SIGINT, as a
    // shell reports a command it interrupted).
    Interrupted = 130,
};
