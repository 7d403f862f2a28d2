// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace platform {

// The reason an operating-system call on a file failed, in the tool's words for the errors a
// user can meet and act on (no space, no such file or folder, no access, read-only, busy,
// file too large, a folder in place of a file); any other error in the system's own text.
// 0 (a failure the system gave no reason for) reads as an unknown error.
QString OsErrorText(int error);

// A file that would grow past the process's file-size limit then fails its write with "file too
// large", which the tool reports, instead of the system killing the tool mid-line (SIGXFSZ).
void IgnoreFileSizeSignal();

} // namespace platform
