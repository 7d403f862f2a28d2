// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal.h"

#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace platform {

bool IsTerminal(std::FILE *stream)
{
#ifdef _WIN32
    return ::_isatty(::_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

std::optional<QString> ReadHiddenLine(const QString &prompt)
{
    // Input that is not a terminal gives no line at all.
    if (!IsTerminal(stdin))
        return std::nullopt;
    // The prompt goes to stderr, so stdout carries only the tool's own output.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
#ifdef _WIN32
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    ::GetConsoleMode(input, &mode);
    ::SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
#else
    termios saved {};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios hidden = saved;
    // Only echo is turned off; TCSAFLUSH drops anything typed before the prompt appeared.
    hidden.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
#endif
    std::string line;
    int c = 0;
    // Reads bytes up to the newline or EOF; the newline itself is not kept.
    while ((c = std::getchar()) != EOF && c != '\n')
        line.push_back(char(c));
#ifdef _WIN32
    ::SetConsoleMode(input, mode);
#else
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
#endif
    // Ends the prompt's line, since the user's Enter was not echoed.
    std::fputc('\n', stderr);
    // EOF with nothing read means no answer, while a bare Enter gives an empty string.
    if (c == EOF && line.empty())
        return std::nullopt;
    // A line ending in CR LF loses its CR.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line);
}

} // namespace platform
