#pragma once
// Conversion between the windows' Unicode text and an 8-bit code page.
#include <QString>
#include <memory>
#include <string>
#include <string_view>

namespace common {

class CodePage {
public:
    // name: an iconv code page name such as "CP1252", "CP932" or "UTF-8".
    // Throws std::runtime_error when the name is unknown.
    explicit CodePage(std::string name);

    // The ANSI_CODEPAGE setting, shared by all four programs.
    static const CodePage& ansi();

    // A character the code page cannot represent becomes "?".
    std::string fromUnicode(const QString& text) const;
    // A byte sequence that is not valid in the code page becomes "?", one per byte.
    QString toUnicode(std::string_view bytes) const;

    const std::string& name() const { return name_; }
    // UTF-8 is converted by the suite's own code, without a conversion library.
    bool isUtf8() const { return isUtf8_; }

private:
    std::string name_;
    bool isUtf8_;
};

// Decodes many pieces of text in one code page with a conversion opened once, as the output
// view does for every line it shows. For one thread at a time.
class TextDecoder {
public:
    explicit TextDecoder(const CodePage& codePage);
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // The same text as CodePage::toUnicode.
    QString decode(std::string_view bytes);

private:
    struct Conversion;
    std::unique_ptr<Conversion> conversion_; // none for UTF-8
};

} // namespace common
