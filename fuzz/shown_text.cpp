// Text from answers as the window shows it (shownLine, shownText), whatever the bytes: no control
// character (shownText keeps its line feeds, nothing else), no line or paragraph separator and
// no bidirectional embedding, override or isolate comes out, one character for each one in.
#include "repodesk/engine/http/answer_text.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool forbidden(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

void check(const QString& shown, bool lineFeedsKept)
{
    for (const QChar c : shown)
        if (forbidden(c.unicode()) && !(lineFeedsKept && c == QLatin1Char('\n')))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As answers arrive (bytes that may not be UTF-8), and as UTF-16 units of any value.
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    const QString texts[] = {repodesk::answerText(repodesk::validUtf8(bytes)), units};
    for (const QString& text : texts) {
        const QString line = repodesk::shownLine(text);
        check(line, false);
        if (line.size() != text.size())
            std::abort();
        QString joined = text;
        check(repodesk::shownText(text), true);
        if (repodesk::shownText(text).size() != joined.replace(QLatin1String("\r\n"), QLatin1String("\n")).size())
            std::abort();
    }
    return 0;
}
