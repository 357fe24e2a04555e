#pragma once
// What an output view holds: the bytes as they arrived, in blocks that never move once
// written, and the offset at which every line starts. Nothing is decoded here; the view
// decodes only the lines it shows.
#include "common/output_view/block_memory.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// What a zero byte does to the text.
enum class ZeroByte {
    Kept,     // a character like any other
    EndsLine, // it and the rest of its line are dropped
    EndsText, // it and everything after it are dropped
};

// What a line feed at the very end of the text does.
enum class FinalLineFeed {
    EndsLastLine, // "a\n" is the one line "a"
    StartsALine,  // "a\n" is the line "a" and an empty line after it
};

class OutputText {
public:
    // The bytes are kept in fixed blocks of this size: a growing single buffer would copy
    // everything at each growth and, for a moment, hold it twice.
    static constexpr int64_t blockSize = 2 << 20;

    OutputText(ZeroByte zeroByte, FinalLineFeed finalLineFeed);

    // Appends bytes as they arrived; line feeds (byte 10) end lines.
    void append(std::string_view bytes);
    // Ends the last line when it has no line feed, so the next bytes start a line of their own.
    void endLine();
    // Empties the text; the rules stay.
    void clear();

    int64_t lineCount() const;
    // The bytes of a line without its line feed; a carriage return before the line feed
    // stays. A line that spans two blocks is copied into scratch.
    std::string_view line(int64_t index, std::string& scratch) const;
    int64_t size() const { return size_; }

private:
    void store(std::string_view bytes);
    void copyIntoBlocks(std::string_view bytes);

    std::vector<Block> blocks_;
    int64_t size_ = 0;
    std::deque<int64_t> lineStarts_;
    ZeroByte zeroByte_;
    FinalLineFeed finalLineFeed_;
    bool textEnded_ = false;    // ZeroByte::EndsText: a zero byte came
    bool skippingLine_ = false; // ZeroByte::EndsLine: the rest of the line is dropped
    char lastByte_ = 0;
};

} // namespace common
