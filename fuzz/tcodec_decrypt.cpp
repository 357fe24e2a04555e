// Deciphering an arbitrary cipher-text line, as read from a damaged or forged
// urls-pats.txt, in each code page: a CodecError is the only failure allowed.
#include "credentials/tcodec.h"
#include "fuzz/code_pages.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// One keyed codec per code page; a key of 28 characters or fewer is used as it stands.
const std::vector<std::unique_ptr<credentials::TCodec>>& codecs()
{
    static const auto keyed = [] {
        std::vector<std::unique_ptr<credentials::TCodec>> all;
        for (const common::CodePage& page : fuzz::codePages()) {
            all.push_back(std::make_unique<credentials::TCodec>(page));
            all.back()->Password(QStringLiteral("fuzzing key"));
        }
        return all;
    }();
    return keyed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < fuzz::codePages().size(); ++i) {
        try {
            codecs()[i]->DecryptAnsiString(fuzz::codePages()[i].toUnicode(line));
        } catch (const credentials::CodecError&) {
        }
    }
    return 0;
}
