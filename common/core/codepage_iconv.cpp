// Code-page conversion on top of glibc's iconv. Unconvertible input is replaced by
// "?" here rather than with //TRANSLIT, whose result depends on the locale.
#include "common/core/codepage.h"

#include "common/core/settings.h"
#include "common/core/utf8.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <strings.h>

namespace common {
namespace {

class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str()))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("Unknown code page: " + (to == "UTF-8" ? from : to));
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // skipLength(p, left) tells how many input bytes make the one character that
    // could not be converted; it is replaced by a single "?".
    template <typename SkipLength> std::string convert(std::string_view input, SkipLength skipLength)
    {
        std::string out(input.size() * 2 + 16, '\0');
        size_t written = 0;
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        // A null input flushes the shift state of stateful code pages.
        auto step = [&](bool flush) {
            char* outPtr = out.data() + written;
            size_t outLeft = out.size() - written;
            const size_t rc =
                flush ? iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) : iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            written = out.size() - outLeft;
            if (rc != static_cast<size_t>(-1))
                return true;
            if (errno == E2BIG)
                out.resize(out.size() * 2);
            return false;
        };
        while (inLeft > 0) {
            if (step(false) || errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a sequence cut short at the end): one "?" for the character.
            if (written == out.size())
                out.resize(out.size() * 2);
            out[written++] = '?';
            const size_t skip = std::min(inLeft, skipLength(in, inLeft));
            in += skip;
            inLeft -= skip;
        }
        while (!step(true) && errno == E2BIG) {
        }
        out.resize(written);
        return out;
    }

private:
    iconv_t cd_;
};

// Length of the UTF-8 character starting at p, at least 1.
size_t utf8CharLength(const char* p, size_t left)
{
    const auto lead = static_cast<unsigned char>(*p);
    size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, left);
}

size_t oneByte(const char*, size_t)
{
    return 1;
}

bool namesUtf8(const std::string& name)
{
    return strcasecmp(name.c_str(), "UTF-8") == 0 || strcasecmp(name.c_str(), "UTF8") == 0;
}

QString fromUtf8Bytes(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

CodePage::CodePage(std::string name) : name_(std::move(name)), isUtf8_(namesUtf8(name_))
{
    Converter check(name_, "UTF-8");
}

const CodePage& CodePage::ansi()
{
    static const CodePage page(ansiCodePageName());
    return page;
}

std::string CodePage::fromUnicode(const QString& text) const
{
    // Qt's encoder writes "?" for a lone surrogate, as the conversion below does.
    const QByteArray utf8 = text.toUtf8();
    if (isUtf8_)
        return utf8.toStdString();
    return Converter(name_, "UTF-8").convert(std::string_view(utf8.constData(), utf8.size()), utf8CharLength);
}

QString CodePage::toUnicode(std::string_view bytes) const
{
    if (isUtf8_)
        return decodeUtf8(bytes);
    return fromUtf8Bytes(Converter("UTF-8", name_).convert(bytes, oneByte));
}

struct TextDecoder::Conversion {
    explicit Conversion(const std::string& name) : toUtf8("UTF-8", name) {}
    Converter toUtf8;
};

TextDecoder::TextDecoder(const CodePage& codePage)
    : conversion_(codePage.isUtf8() ? nullptr : std::make_unique<Conversion>(codePage.name()))
{
}

TextDecoder::~TextDecoder() = default;

QString TextDecoder::decode(std::string_view bytes)
{
    if (!conversion_)
        return decodeUtf8(bytes);
    return fromUtf8Bytes(conversion_->toUtf8.convert(bytes, oneByte));
}

} // namespace common
