#pragma once
// Conversion between the windows' Unicode text and an 8-bit code page.
#include <QString>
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

private:
    std::string name_;
};

}  // namespace common
