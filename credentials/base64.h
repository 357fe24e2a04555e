#pragma once
// Base64 of the cipher text: the RFC 4648 alphabet and padding when encoding, and
// a lenient decoder that never rejects input, so that damaged cipher text fails
// later on its length rather than here.
#include "credentials/secure_bytes.h"

#include <string>
#include <string_view>

namespace credentials {

std::string encodeBase64(const SecureBytes& bytes);

// Groups of 4 characters from the start; 1 to 3 characters left over are ignored.
// An "=" ends its own group only. A group of k characters before its "=" gives
// floor(6k / 8) bytes. Characters outside the alphabet count as 0 bits.
SecureBytes decodeBase64Leniently(std::string_view text);

} // namespace credentials
