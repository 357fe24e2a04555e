#pragma once
// A listing page parsed keeping only the members of each repository that the listing reads
// (the elements of a top array, or of a top object's "values"). A github repository carries
// some eighty members; building them all took most of the time and memory of a large
// listing, and scanning the text with nlohmann::json most of the rest.
#include <QByteArray>
#include <nlohmann/json.hpp>

namespace repodesk {

// simdjson scans the page and only the members read are built as nlohmann::json values.
// Anything it does not take (malformed text, an integer beyond 64 bits, nesting near the
// depth bound) goes to parsePageCarefully, so the result is the same either way; a
// discarded value when the page does not parse.
nlohmann::json parsePage(const QByteArray& body);

// The same with nlohmann::json's parser alone, the depth bound and a filter.
nlohmann::json parsePageCarefully(const QByteArray& body);

} // namespace repodesk
