#pragma once
// Texts that go into request bodies and addresses: a value written inside a JSON
// string, and a name written as one segment of a URL path.
#include <QString>

namespace repodesk {

// text as JSON string content (RFC 8259): the quote, the backslash and the control
// characters below U+0020 escaped, everything else unchanged.
QString jsonEscaped(const QString& text);

// text as one URL path segment (RFC 3986): its UTF-8 bytes percent-encoded except
// letters, digits and - . _ ~, so no "/", "?", "#" or
// dot segment in a name can change the address.
QString percentEncodedSegment(const QString& text);

} // namespace repodesk
