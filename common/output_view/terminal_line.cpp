#include "common/output_view/terminal_line.h"

#include <algorithm>

namespace common {
namespace {

// No code page gives more UTF-16 units than bytes, and none needs more than 3 bytes for one
// unit: this many bytes decode to more than `limit` units, whatever a cut leaves at the end.
size_t bytesFor(qsizetype limit)
{
    return limit >= wholeLine ? std::string_view::npos : static_cast<size_t>(limit + 2) * 4;
}

QString decodedStart(std::string_view piece, TextDecoder& decoder, qsizetype limit)
{
    const size_t count = std::min(piece.size(), bytesFor(limit));
    QString decoded = decoder.decode(piece.substr(0, count));
    if (count < piece.size())
        decoded.truncate(limit); // drops what a sequence cut short became
    return decoded;
}

} // namespace

// Each column shows the last piece (between carriage returns) that reached it. Working from
// the last piece backwards, a piece no longer in bytes than what is already known cannot
// change anything and is skipped without decoding; once `limit` columns are known, the
// pieces before cannot change them.
TerminalLine terminalLine(std::string_view bytes, TextDecoder& decoder, qsizetype limit)
{
    if (bytes.find('\r') == std::string_view::npos)
        return {decodedStart(bytes, decoder, limit), bytes.size() <= bytesFor(limit)};
    QString shown;
    size_t end = bytes.size();
    for (;;) {
        const size_t carriageReturn = end == 0 ? std::string_view::npos : bytes.rfind('\r', end - 1);
        const size_t begin = carriageReturn == std::string_view::npos ? 0 : carriageReturn + 1;
        if (end - begin > static_cast<size_t>(shown.size())) {
            const QString piece = decodedStart(bytes.substr(begin, end - begin), decoder, limit);
            if (piece.size() > shown.size())
                shown += QStringView(piece).mid(shown.size());
        }
        if (shown.size() >= limit)
            return {std::move(shown), false};
        if (begin == 0)
            return {std::move(shown), true};
        end = begin - 1;
    }
}

} // namespace common
