#pragma once
// What a terminal shows of one line of output: a carriage return sends the cursor back to the
// line's start, and what follows overwrites what was there, so progress lines ("Receiving
// objects: 45%\r...") show their last state. A carriage return at the line's end changes nothing.
#include "common/core/codepage.h"

#include <QString>
#include <limits>
#include <string_view>

namespace common {

struct TerminalLine {
    QString text;      // the line as shown: at least its first `limit` UTF-16 units, or all of it
    bool whole = true; // text is all of it
};

inline constexpr qsizetype wholeLine = std::numeric_limits<qsizetype>::max() / 8;

// bytes: one line without its line feed. Only as much is decoded as the first `limit` units
// need, so a line of megabytes costs little to show.
TerminalLine terminalLine(std::string_view bytes, TextDecoder& decoder, qsizetype limit = wholeLine);

} // namespace common
