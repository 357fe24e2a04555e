// The lenient Base64 decoder on arbitrary text. Whatever it decodes must come back
// unchanged through the encoder and the decoder.
#include "credentials/base64.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const credentials::SecureBytes bytes = credentials::decodeBase64Leniently(text);
    if (bytes.size() > size / 4 * 3)
        std::abort();
    if (credentials::decodeBase64Leniently(credentials::encodeBase64(bytes)) != bytes)
        std::abort();
    return 0;
}
