#pragma once
// Answers are hostile: a value nested many thousands of levels deep would overflow the
// stack where nlohmann::json recurses (dump, copy, comparison). Every answer is parsed
// with a bound on its nesting, and every conversion of a value to text checks it again.
#include <nlohmann/json.hpp>
#include <string_view>

namespace repodesk {

// Far deeper than any answer of the services, far shallower than the stack allows.
constexpr int kJsonDepthLimit = 512;

// The parsed text; a discarded value when it does not parse or nests deeper than the
// limit, so a deep answer is refused like a malformed one. keep, when given, filters
// values as nlohmann::json::parse's callback does.
nlohmann::json parseAnswer(std::string_view text, const nlohmann::json::parser_callback_t& keep = nullptr);

// True when value nests no deeper than limit levels of arrays and objects.
bool nestingWithin(const nlohmann::json& value, int limit = kJsonDepthLimit);

} // namespace repodesk
