// git's output on its way to the git tools' windows, whatever the bytes: the UTF-8 decoder
// (RFC 3629: what is valid decodes as Qt decodes it, each byte that begins no sequence is one
// "?"), the output text (the same lines however the bytes arrive in pieces, by the zero-byte
// and final-line-feed rules the first byte chooses) and the terminal-line rules (a carriage return sends the cursor
// back to the line's start, what follows overwrites; the start that fits the screen is that of
// the whole line), in each code page. The first byte chooses the pieces, the rest is the output.
#include "common/core/utf8.h"
#include "common/output_view/output_text.h"
#include "common/output_view/terminal_line.h"
#include "fuzz/code_pages.h"
#include "fuzz/text_checks.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using common::FinalLineFeed;
using common::ZeroByte;

// Qt's decoding of valid UTF-8, with a byte-order mark kept as the character it is.
QString qtDecoded(const QByteArray& bytes)
{
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)(bytes);
}

void checkDecoder(std::string_view bytes)
{
    const QByteArray text(bytes.data(), qsizetype(bytes.size()));
    const QString decoded = common::decodeUtf8(bytes);
    if (text.isValidUtf8() && decoded != qtDecoded(text))
        std::abort();
    // 0xFF begins no sequence and continues none: between such bytes each piece decodes alone.
    const QList<QByteArray> pieces = text.split('\xff');
    QStringList parts;
    bool valid = true;
    for (const QByteArray& piece : pieces) {
        valid = valid && piece.isValidUtf8();
        parts << qtDecoded(piece);
    }
    if (valid && decoded != parts.join(QLatin1Char('?')))
        std::abort();
    if (!fuzz::surrogatesPaired(decoded))
        std::abort();
}

// The lines the rules make of the whole output, written out plainly: first what the text
// keeps of the bytes, then its lines.
std::vector<std::string> expectedLines(std::string_view bytes, ZeroByte zeroByte, FinalLineFeed finalLineFeed)
{
    const auto split = [](const std::string& text) {
        std::vector<std::string> lines;
        for (size_t start = 0;;) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                return lines;
            start = end + 1;
        }
    };
    std::string kept(bytes);
    if (zeroByte == ZeroByte::EndsText)
        kept = kept.substr(0, kept.find('\0'));
    if (zeroByte == ZeroByte::EndsLine) {
        std::string lines;
        for (const std::string& line : split(kept))
            lines += line.substr(0, line.find('\0')) + '\n';
        kept = lines.substr(0, lines.size() - 1);
    }
    if (kept.empty())
        return {};
    std::vector<std::string> lines = split(kept);
    if (finalLineFeed == FinalLineFeed::EndsLastLine && kept.back() == '\n')
        lines.pop_back();
    return lines;
}

// One pair of rules for each input (the first byte chooses), so that each run makes one text:
// its blocks are large, and making six of them was most of a run's time.
void checkOutputText(std::string_view bytes, std::uint8_t choice)
{
    const ZeroByte zeroByte = std::array{ZeroByte::Kept, ZeroByte::EndsLine, ZeroByte::EndsText}[choice % 3];
    const FinalLineFeed finalLineFeed = choice / 3 % 2 ? FinalLineFeed::StartsALine : FinalLineFeed::EndsLastLine;
    common::OutputText output(zeroByte, finalLineFeed);
    for (size_t at = 0, piece = 0; at < bytes.size(); ++piece) {
        const auto byte = static_cast<unsigned char>(bytes[(piece * 7 + choice) % bytes.size()]);
        const size_t length = 1 + (byte + choice) % 23;
        output.append(bytes.substr(at, length));
        at += length;
    }
    const std::vector<std::string> expected = expectedLines(bytes, zeroByte, finalLineFeed);
    if (output.lineCount() != int64_t(expected.size()))
        std::abort();
    std::string scratch;
    for (size_t i = 0; i < expected.size(); ++i)
        if (output.line(int64_t(i), scratch) != expected[i])
            std::abort();
}

// What a terminal shows of the line: each piece between carriage returns overwrites the start.
QString overwritten(std::string_view line, common::TextDecoder& decoder)
{
    QString shown;
    for (size_t start = 0;;) {
        const size_t end = line.find('\r', start);
        const QString piece = decoder.decode(line.substr(start, end == std::string_view::npos ? end : end - start));
        shown = piece + shown.mid(piece.size());
        if (end == std::string_view::npos)
            return shown;
        start = end + 1;
    }
}

void checkTerminalLines(std::string_view bytes, std::uint8_t limitByte)
{
    const qsizetype limit = limitByte % 64;
    static std::array<common::TextDecoder, 3> decoders{common::TextDecoder(fuzz::codePages()[0]),
                                                       common::TextDecoder(fuzz::codePages()[1]),
                                                       common::TextDecoder(fuzz::codePages()[2])};
    for (common::TextDecoder& decoder : decoders) {
        for (size_t start = 0; start <= bytes.size();) {
            const size_t end = bytes.find('\n', start);
            const std::string_view line = bytes.substr(start, end == std::string_view::npos ? end : end - start);
            const QString whole = overwritten(line, decoder);
            const common::TerminalLine shown = common::terminalLine(line, decoder);
            if (shown.text != whole || !shown.whole)
                std::abort();
            const common::TerminalLine start_ = common::terminalLine(line, decoder, limit);
            if (start_.text.left(limit) != whole.left(limit) || start_.text.size() < std::min(limit, whole.size()) ||
                (start_.whole && start_.text != whole))
                std::abort();
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    checkDecoder(bytes);
    checkOutputText(bytes, data[0]);
    checkTerminalLines(bytes, data[0]);
    return 0;
}
