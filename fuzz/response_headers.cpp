// An answer's header lines as the HTTP client takes them (takeHeaderLine), whatever they say:
// every header has a name without a colon and without blanks around it, its value has none
// around it either, only the headers after the last status line stay, and a look-up by name
// finds the first of them, in any case. The input holds the lines, each ending in a line feed.
#include "repodesk/engine/http/http_client.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The blanks QByteArray::trimmed takes away: ASCII's.
bool blankAtAnEnd(const QByteArray& text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    return !text.isEmpty() && (blank(text.front()) || blank(text.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    repodesk::HttpResponse answer;
    qsizetype headersOfTheLastAnswer = 0;
    for (qsizetype start = 0; start < input.size();) {
        const qsizetype end = input.indexOf('\n', start);
        const QByteArrayView line = input.sliced(start, (end < 0 ? input.size() : end + 1) - start);
        start += line.size();
        repodesk::takeHeaderLine(answer.headers, line);
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.startsWith("HTTP/"))
            headersOfTheLastAnswer = 0;
        if (trimmed.indexOf(':') > 0)
            ++headersOfTheLastAnswer;
    }
    if (qsizetype(answer.headers.size()) != headersOfTheLastAnswer)
        std::abort();
    for (const auto& [name, value] : answer.headers) {
        if (name.isEmpty() || name.contains(':') || blankAtAnEnd(name) || blankAtAnEnd(value))
            std::abort();
        for (const auto& [other, otherValue] : answer.headers) {
            if (other.compare(name, Qt::CaseInsensitive) == 0) {
                if (answer.header(name.constData()) != otherValue && !name.contains('\0'))
                    std::abort();
                break;
            }
        }
    }
    return 0;
}
