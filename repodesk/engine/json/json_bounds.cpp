#include "repodesk/engine/json/json_bounds.h"

#include <utility>
#include <vector>

namespace repodesk {

using nlohmann::json;

json parseAnswer(std::string_view text, const json::parser_callback_t& keep)
{
    bool tooDeep = false;
    // depth counts the levels around a value, so an array or object at depth limit is one too many.
    auto bounded = [&](int depth, json::parse_event_t event, json& parsed) {
        const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (opens && depth >= kJsonDepthLimit) {
            tooDeep = true;
            return false; // skipped without being built; the whole text is refused below
        }
        return !keep || keep(depth, event, parsed);
    };
    json parsed = json::parse(text.begin(), text.end(), bounded, false);
    if (tooDeep)
        return json(json::value_t::discarded);
    return parsed;
}

bool nestingWithin(const json& value, int limit)
{
    // Depth first with a stack of our own: the check must not recurse either.
    std::vector<std::pair<const json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured())
            continue;
        if (depth > limit)
            return false;
        for (const json& child : *node)
            pending.emplace_back(&child, depth + 1);
    }
    return true;
}

} // namespace repodesk
