// Path look-up on a parsed JSON text: name steps ("links"), index steps ("[0]"), "."
// between a name and what precedes it. A path that does not match is simply not found.
#include "repodesk/engine/json/json_path.h"

#include "repodesk/engine/json/json_bounds.h"

#include <algorithm>
#include <limits>

namespace repodesk {
namespace {

using Json = nlohmann::json;

// Larger than any array a bounded answer can hold.
constexpr std::size_t kBeyondAnyArray = std::size_t(1) << 48;

qint32 saturated(double value)
{
    if (value >= std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value <= std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

QString textOf(const Json* found)
{
    if (!found || found->is_null())
        return {};
    if (found->is_string())
        return QString::fromStdString(found->get_ref<const std::string&>());
    // Writing a value out recurses once per level.
    if (!nestingWithin(*found))
        return {};
    return QString::fromStdString(found->dump(-1, ' ', false, Json::error_handler_t::replace));
}

qint32 intOf(const Json* found)
{
    if (!found)
        return 0;
    if (found->is_number_integer() || found->is_number_unsigned() || found->is_number_float())
        return saturated(found->get<double>());
    if (found->is_boolean())
        return found->get<bool>() ? 1 : 0;
    if (found->is_string())
        return QString::fromStdString(found->get_ref<const std::string&>()).toInt();
    return 0;
}

bool boolOf(const Json* found)
{
    if (!found)
        return false;
    if (found->is_boolean())
        return found->get<bool>();
    if (found->is_number())
        return found->get<double>() != 0;
    if (found->is_string())
        return QString::fromStdString(found->get_ref<const std::string&>())
                   .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return false;
}

} // namespace

JsonPath::JsonPath(const QString& path)
{
    qsizetype pos = 0;
    const qsizetype end = path.size();
    bool expectName = true; // at the start or right after "."
    while (pos < end || expectName) {
        if (pos < end && path[pos] == QLatin1Char('[')) {
            const qsizetype close = path.indexOf(QLatin1Char(']'), pos + 1);
            Step step;
            step.isIndex = close > pos + 1;
            for (qsizetype k = pos + 1; step.isIndex && k < close; ++k) {
                step.isIndex = path[k].isDigit() && path[k].unicode() <= '9';
                // An index no array reaches stays one, without overflowing.
                if (step.isIndex)
                    step.index = std::min(step.index * 10 + std::size_t(path[k].unicode() - '0'), kBeyondAnyArray);
            }
            if (!step.isIndex) {
                malformed_ = true;
                return;
            }
            steps_.push_back(std::move(step));
            pos = close + 1;
            expectName = false;
            continue;
        }
        if (!expectName) {
            // After an index step only ".", "[" or the end may follow.
            if (path[pos] != QLatin1Char('.')) {
                malformed_ = true;
                return;
            }
            ++pos;
            expectName = true;
            continue;
        }
        // A name step: up to the next "." or "[".
        qsizetype stop = pos;
        while (stop < end && path[stop] != QLatin1Char('.') && path[stop] != QLatin1Char('['))
            ++stop;
        Step step;
        step.name = path.mid(pos, stop - pos).trimmed().toStdString();
        if (step.name.empty()) {
            malformed_ = true;
            return;
        }
        steps_.push_back(std::move(step));
        pos = stop;
        expectName = false;
        if (pos < end && path[pos] == QLatin1Char('.')) {
            ++pos;
            expectName = true;
        }
    }
}

const Json* JsonPath::find(const Json& from) const
{
    if (malformed_)
        return nullptr;
    const Json* node = &from;
    for (const Step& step : steps_) {
        if (step.isIndex) {
            if (!node->is_array() || step.index >= node->size())
                return nullptr;
            node = &(*node)[step.index];
            continue;
        }
        if (!node->is_object())
            return nullptr;
        const auto member = node->find(step.name);
        if (member == node->end())
            return nullptr;
        node = &*member;
    }
    return node;
}

bool JsonNode::Find(const JsonPath& path)
{
    found_ = path.find(value_);
    return found_ != nullptr;
}

QString JsonNode::asText() const
{
    return textOf(found_);
}
qint32 JsonNode::asInt() const
{
    return intOf(found_);
}
bool JsonNode::asBool() const
{
    return boolOf(found_);
}

JsonText::JsonText(std::string_view utf8)
{
    Json parsed = parseAnswer(utf8);
    if (!parsed.is_discarded())
        root_ = std::move(parsed);
}

JsonText::JsonText(nlohmann::json value) : root_(std::move(value)) {}

bool JsonText::Find(const QString& path)
{
    found_ = root_.is_null() ? nullptr : JsonPath(path).find(root_);
    return found_ != nullptr;
}

QString JsonText::asText() const
{
    return textOf(found_);
}
qint32 JsonText::asInt() const
{
    return intOf(found_);
}
bool JsonText::asBool() const
{
    return boolOf(found_);
}

} // namespace repodesk
