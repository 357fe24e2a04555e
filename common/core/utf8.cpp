#include "common/core/utf8.h"

#include <cstdint>
#include <cstring>

namespace common {
namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid sequence at p (1 to 4), or 0 when the byte at p begins none.
// The second byte's range excludes overlong forms, surrogates and code points above U+10FFFF.
int validSequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
    }
    return length;
}

char32_t codePointOf(const unsigned char* p, int length)
{
    static constexpr unsigned char leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = p[0] & leadMask[length];
    for (int i = 1; i < length; ++i)
        value = (value << 6) | (p[i] & 0x3F);
    return value;
}

} // namespace

QString decodeUtf8(std::string_view bytes)
{
    // Every byte gives at most one UTF-16 unit (four bytes give two).
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, the bulk of git's output, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            for (int i = 0; i < 8; ++i)
                *out++ = p[i];
            p += 8;
        }
        if (p == end)
            break;
        if (*p < 0x80) {
            *out++ = *p++;
            continue;
        }
        const int length = validSequenceLength(p, end);
        if (length == 0) {
            *out++ = u'?';
            ++p;
            continue;
        }
        const char32_t codePoint = codePointOf(p, length);
        if (codePoint >= 0x10000) {
            *out++ = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(codePoint);
        }
        p += length;
    }
    text.truncate(out - reinterpret_cast<char16_t*>(text.data()));
    return text;
}

} // namespace common
