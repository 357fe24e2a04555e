#pragma once
// UTF-8 decoding straight to the windows' UTF-16 text, without a conversion library.
#include <QString>
#include <string_view>

namespace common {

// Decodes UTF-8 as RFC 3629 defines it (no overlong forms, no surrogates, nothing above
// U+10FFFF). A byte that does not begin a valid sequence becomes "?" and decoding goes on
// with the next byte, as the suite's code-page conversion treats every invalid byte.
// A byte-order mark is a character like any other and is kept.
QString decodeUtf8(std::string_view bytes);

} // namespace common
