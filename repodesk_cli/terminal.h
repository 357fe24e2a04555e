#pragma once
// The terminal: whether a stream is one, and lines read from it or from standard input.
#include <QString>
#include <optional>

namespace repodesk::cli {

bool isTerminal(int fd);

// A line typed on the controlling terminal after prompt, not echoed (a key); none when the
// program has no terminal.
std::optional<QString> readHiddenLine(const QString& prompt);

// A line typed on the controlling terminal after prompt; none without a terminal.
std::optional<QString> readTerminalLine(const QString& prompt);

// The first line of standard input, without its line end; none at the end of input.
std::optional<QString> readStandardInputLine();

} // namespace repodesk::cli
