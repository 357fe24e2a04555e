#pragma once
// The credentials cipher: one line of text to one line of cipher text and back.
// Text to code-page bytes, Blowfish ECB with 0x80-and-zeros padding, Base64.
#include "common/core/codepage.h"

#include <QString>
#include <memory>
#include <stdexcept>

namespace credentials {

// Unkeyed codec or damaged cipher text; the message is the text the user sees.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TCodec {
public:
    explicit TCodec(const common::CodePage& codePage = common::CodePage::ansi());
    ~TCodec();
    TCodec(const TCodec&) = delete;
    TCodec& operator=(const TCodec&) = delete;

    // Sets the key text; a non-empty one derives the key schedule at once and
    // replaces an earlier key. An empty one changes nothing. The text itself is not kept.
    void Password(const QString& password);
    // Throws CodecError "TSimpleCodec.Begin_EncryptMemory - Wrong mode." when unkeyed.
    QString EncryptAnsiString(const QString& line) const;
    // Throws CodecError when unkeyed or when the cipher text is damaged.
    QString DecryptAnsiString(const QString& cipherText) const;

private:
    struct Schedule;
    const common::CodePage& codePage_;
    std::unique_ptr<Schedule> schedule_; // null while unkeyed; wiped when released
};

} // namespace credentials
