#include "repodesk_cli/terminal.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace repodesk::cli {

namespace {

// Reads up to a line feed from fd, without it and without a carriage return before it.
std::optional<std::string> readLine(int fd)
{
    std::string line;
    char c = 0;
    ssize_t got = 0;
    while ((got = ::read(fd, &c, 1)) == 1 && c != '\n')
        line += c;
    if (got < 0 || (got == 0 && line.empty()))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<QString> askTerminal(const QString& prompt, bool hidden)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    const QByteArray shown = prompt.toUtf8();
    (void)!::write(tty, shown.constData(), std::size_t(shown.size()));
    termios saved{};
    const bool echoOff = hidden && ::tcgetattr(tty, &saved) == 0;
    if (echoOff) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    std::optional<std::string> line = readLine(tty);
    if (echoOff) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
        (void)!::write(tty, "\n", 1);
    }
    ::close(tty);
    if (!line)
        return std::nullopt;
    return QString::fromUtf8(line->data(), qsizetype(line->size()));
}

} // namespace

bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

std::optional<QString> readHiddenLine(const QString& prompt)
{
    return askTerminal(prompt, true);
}

std::optional<QString> readTerminalLine(const QString& prompt)
{
    return askTerminal(prompt, false);
}

std::optional<QString> readStandardInputLine()
{
    std::optional<std::string> line = readLine(STDIN_FILENO);
    if (!line)
        return std::nullopt;
    return QString::fromUtf8(line->data(), qsizetype(line->size()));
}

} // namespace repodesk::cli
