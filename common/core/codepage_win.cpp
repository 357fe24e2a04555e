// Code-page conversion with the system's own tables (MultiByteToWideChar and
// WideCharToMultiByte). As on Linux, what a code page cannot take becomes "?".
#include "common/core/codepage.h"

#include "common/core/settings.h"
#include "common/core/utf8.h"

#include <algorithm>
#include <stdexcept>
#include <windows.h>

namespace common {
namespace {

bool namesUtf8(const std::string& name)
{
    return _stricmp(name.c_str(), "UTF-8") == 0 || _stricmp(name.c_str(), "UTF8") == 0;
}

// "CP1252", "cp932", "1252" or "ISO-8859-15": the number of a code page this system has.
UINT codePageNumber(const std::string& name)
{
    const bool iso8859 = name.size() > 9 && _strnicmp(name.c_str(), "ISO-8859-", 9) == 0;
    const bool cp = name.size() > 2 && _strnicmp(name.c_str(), "CP", 2) == 0;
    const std::string digits = iso8859 ? name.substr(9) : cp ? name.substr(2) : name;
    UINT number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || number > 100000)
            throw std::runtime_error("Unknown code page: " + name);
        number = number * 10 + UINT(c - '0');
    }
    if (iso8859)
        number += 28590; // Windows numbers ISO-8859-1 to -15 from 28591
    if (digits.empty() || !IsValidCodePage(number))
        throw std::runtime_error("Unknown code page: " + name);
    return number;
}

// Converts bytes that are valid in the code page; false for any that are not.
bool widenWhole(UINT codePage, const char* bytes, int length, std::wstring& out)
{
    if (length == 0)
        return true;
    const int needed = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (needed <= 0)
        return false;
    const size_t at = out.size();
    out.resize(at + size_t(needed));
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, out.data() + at, needed);
    return true;
}

QString widened(UINT codePage, std::string_view bytes)
{
    std::wstring wide;
    if (!widenWhole(codePage, bytes.data(), int(bytes.size()), wide)) {
        // Character by character, so that only the invalid bytes become "?", one per byte.
        wide.clear();
        for (size_t i = 0; i < bytes.size();) {
            const bool lead = i + 1 < bytes.size() && IsDBCSLeadByteEx(codePage, BYTE(bytes[i]));
            const int length = lead ? 2 : 1;
            if (widenWhole(codePage, bytes.data() + i, length, wide)) {
                i += size_t(length);
            } else {
                wide += L'?';
                ++i;
            }
        }
    }
    return QString::fromWCharArray(wide.data(), qsizetype(wide.size()));
}

// A piece of text in the code page; usedDefault says whether any of it became "?".
std::string narrowedPiece(UINT codePage, const wchar_t* wide, int length, BOOL* usedDefault)
{
    if (length == 0)
        return {};
    int needed = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, "?", usedDefault);
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    const char* defaultChar = "?";
    if (needed <= 0) {
        // Some code pages (GB18030, the ISO-2022 ones) take no flags and no default character.
        flags = 0;
        defaultChar = nullptr;
        usedDefault = nullptr;
        needed = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, nullptr);
    }
    std::string out(size_t(std::max(needed, 0)), '\0');
    WideCharToMultiByte(codePage, flags, wide, length, out.data(), needed, defaultChar, usedDefault);
    return out;
}

// A character outside the code page becomes one "?", a surrogate pair (one character) too.
std::string narrowed(UINT codePage, const QString& text)
{
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    std::string out;
    int runStart = 0;
    for (int i = 0; i + 1 < length; ++i) {
        if (!QChar::isHighSurrogate(text[i].unicode()) || !QChar::isLowSurrogate(text[i + 1].unicode()))
            continue;
        out += narrowedPiece(codePage, wide + runStart, i - runStart, nullptr);
        BOOL usedDefault = FALSE;
        const std::string pair = narrowedPiece(codePage, wide + i, 2, &usedDefault);
        out += usedDefault ? std::string("?") : pair;
        runStart = i + 2;
        ++i;
    }
    out += narrowedPiece(codePage, wide + runStart, length - runStart, nullptr);
    return out;
}

} // namespace

CodePage::CodePage(std::string name) : name_(std::move(name)), isUtf8_(namesUtf8(name_))
{
    if (!isUtf8_)
        codePageNumber(name_);
}

const CodePage& CodePage::ansi()
{
    static const CodePage page(ansiCodePageName());
    return page;
}

std::string CodePage::fromUnicode(const QString& text) const
{
    if (isUtf8_)
        return text.toUtf8().toStdString();
    return narrowed(codePageNumber(name_), text);
}

QString CodePage::toUnicode(std::string_view bytes) const
{
    if (isUtf8_)
        return decodeUtf8(bytes);
    return widened(codePageNumber(name_), bytes);
}

struct TextDecoder::Conversion {
    UINT codePage;
};

TextDecoder::TextDecoder(const CodePage& codePage)
    : conversion_(codePage.isUtf8() ? nullptr
                                    : std::make_unique<Conversion>(Conversion{codePageNumber(codePage.name())}))
{
}

TextDecoder::~TextDecoder() = default;

QString TextDecoder::decode(std::string_view bytes)
{
    if (!conversion_)
        return decodeUtf8(bytes);
    return widened(conversion_->codePage, bytes);
}

} // namespace common
