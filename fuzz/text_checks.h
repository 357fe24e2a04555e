#pragma once
// What several targets check of a text, or take from their input.
#include <QByteArray>
#include <QString>
#include <utility>

namespace fuzz {

// Every surrogate of the text has its pair: what came from UTF-8, cut or not, has.
inline bool surrogatesPaired(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool paired = text[i].isHighSurrogate()  ? i + 1 < text.size() && text[i + 1].isLowSurrogate()
                            : text[i].isLowSurrogate() ? i > 0 && text[i - 1].isHighSurrogate()
                                                       : true;
        if (!paired)
            return false;
    }
    return true;
}

// A blank or an ASCII control character, which no address that is sent holds.
inline bool holdsBlankOrControl(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The input's first line as an address (fallback when it has no line end), and the rest.
inline std::pair<QString, QByteArray> addressAndRest(const QByteArray& input, const QString& fallback)
{
    const qsizetype lineEnd = input.indexOf('\n');
    if (lineEnd < 0)
        return {fallback, input};
    return {QString::fromUtf8(input.left(lineEnd)), input.mid(lineEnd + 1)};
}

} // namespace fuzz
