#include "common/output_view/output_text.h"

#include <algorithm>
#include <cstring>

namespace common {

OutputText::OutputText(ZeroByte zeroByte, FinalLineFeed finalLineFeed)
    : zeroByte_(zeroByte), finalLineFeed_(finalLineFeed)
{
}

void OutputText::append(std::string_view bytes)
{
    switch (zeroByte_) {
    case ZeroByte::Kept:
        store(bytes);
        return;
    case ZeroByte::EndsText: {
        if (textEnded_)
            return;
        const size_t zero = bytes.find('\0');
        store(bytes.substr(0, zero));
        textEnded_ = zero != std::string_view::npos;
        return;
    }
    case ZeroByte::EndsLine:
        while (!bytes.empty()) {
            if (skippingLine_) {
                const size_t lineFeed = bytes.find('\n');
                if (lineFeed == std::string_view::npos)
                    return;
                bytes.remove_prefix(lineFeed);
                skippingLine_ = false;
            }
            const size_t zero = bytes.find('\0');
            store(bytes.substr(0, zero));
            if (zero == std::string_view::npos)
                return;
            skippingLine_ = true;
            bytes.remove_prefix(zero + 1);
        }
        return;
    }
}

void OutputText::endLine()
{
    skippingLine_ = false;
    if (size_ > 0 && lastByte_ != '\n' && !textEnded_)
        store("\n");
}

void OutputText::clear()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    lineStarts_.clear();
    lineStarts_.shrink_to_fit();
    size_ = 0;
    textEnded_ = false;
    skippingLine_ = false;
    lastByte_ = 0;
}

int64_t OutputText::lineCount() const
{
    const auto starts = static_cast<int64_t>(lineStarts_.size());
    const bool hiddenLastLine = finalLineFeed_ == FinalLineFeed::EndsLastLine && lastByte_ == '\n';
    return hiddenLastLine ? starts - 1 : starts;
}

std::string_view OutputText::line(int64_t index, std::string& scratch) const
{
    const int64_t begin = lineStarts_[static_cast<size_t>(index)];
    const bool last = index + 1 >= static_cast<int64_t>(lineStarts_.size());
    const int64_t end = last ? size_ : lineStarts_[static_cast<size_t>(index) + 1] - 1;
    if (begin == end)
        return {};
    const int64_t firstBlock = begin / blockSize;
    if (end <= (firstBlock + 1) * blockSize)
        return {blocks_[firstBlock].get() + begin % blockSize, static_cast<size_t>(end - begin)};
    scratch.clear();
    for (int64_t at = begin; at < end;) {
        const int64_t inBlock = at % blockSize;
        const int64_t count = std::min(end - at, blockSize - inBlock);
        scratch.append(blocks_[at / blockSize].get() + inBlock, static_cast<size_t>(count));
        at += count;
    }
    return scratch;
}

void OutputText::store(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (size_ == 0)
        lineStarts_.push_back(0);
    const char* data = bytes.data();
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', bytes.size() - (p - data))));) {
        ++p;
        lineStarts_.push_back(size_ + (p - data));
    }
    copyIntoBlocks(bytes);
    lastByte_ = bytes.back();
}

void OutputText::copyIntoBlocks(std::string_view bytes)
{
    while (!bytes.empty()) {
        const int64_t inBlock = size_ % blockSize;
        // The first block holds a short output or log in ordinary pages, touched only as far
        // as it is filled; from the second on the output is large.
        if (inBlock == 0)
            blocks_.push_back(allocateBlock(blockSize, !blocks_.empty()));
        const auto count = static_cast<size_t>(std::min<int64_t>(blockSize - inBlock, bytes.size()));
        std::memcpy(blocks_.back().get() + inBlock, bytes.data(), count);
        size_ += count;
        bytes.remove_prefix(count);
    }
}

} // namespace common
