// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/exitcodes.h"
#include "common/exception.h"

class Report;

// The module gave an answer the tool does not accept, or did not finish in time.
class ModuleError : public Exception
{
public:
    using Exception::Exception;
};

// A file vk280ctl was asked to write cannot be written.
class FileError : public Exception
{
public:
    using Exception::Exception;
};

// The link library is missing or the port did not open; its message has been reported.
class LinkOpenError : public std::exception
{
};

// Keeps the outcome of the last register access, so that a link error can tell a module that
// refused (a Modbus exception reply) from one that could not be reached.
void TrackLinkState();
ExitCode LinkFailureCode();

// Reports the exception being handled (call inside a catch block) and gives its exit status.
ExitCode ReportCurrentException(const Report &report);
