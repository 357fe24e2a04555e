// Path look-up on a parsed JSON text: name steps ("links"), index steps ("[0]"), "."
// between a name and what precedes it. A path that does not match is simply not found.
#include "repodesk/field_map.h"
#include "repodesk/json_bounds.h"

#include <limits>
#include <optional>

namespace repodesk {
namespace {

using Json = nlohmann::json;

// The value at path below root, or null when a step does not match or the path is malformed.
const Json* walk(const Json& root, const QString& path)
{
    const Json* node = &root;
    qsizetype pos = 0;
    const qsizetype end = path.size();
    bool expectName = true;  // at the start or right after "."
    while (pos < end || expectName) {
        if (pos < end && path[pos] == QLatin1Char('[')) {
            const qsizetype close = path.indexOf(QLatin1Char(']'), pos + 1);
            if (close < 0 || close == pos + 1 || !node->is_array())
                return nullptr;
            std::size_t index = 0;
            for (qsizetype k = pos + 1; k < close; ++k) {
                if (!path[k].isDigit() || path[k].unicode() > '9')
                    return nullptr;
                index = index * 10 + (path[k].unicode() - '0');
                if (index > node->size())
                    return nullptr;
            }
            if (index >= node->size())
                return nullptr;
            node = &(*node)[index];
            pos = close + 1;
            expectName = false;
            continue;
        }
        if (!expectName) {
            // After an index step only ".", "[" or the end may follow.
            if (path[pos] != QLatin1Char('.'))
                return nullptr;
            ++pos;
            expectName = true;
            continue;
        }
        // A name step: up to the next "." or "[", blanks around it ignored.
        qsizetype stop = pos;
        while (stop < end && path[stop] != QLatin1Char('.') && path[stop] != QLatin1Char('['))
            ++stop;
        const QString name = path.mid(pos, stop - pos).trimmed();
        if (name.isEmpty() || !node->is_object())
            return nullptr;
        const auto member = node->find(name.toStdString());
        if (member == node->end())
            return nullptr;
        node = &*member;
        pos = stop;
        expectName = false;
        if (pos < end && path[pos] == QLatin1Char('.')) {
            ++pos;
            expectName = true;
        }
    }
    return node;
}

qint32 saturated(double value)
{
    if (value >= std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value <= std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

}  // namespace

JsonText::JsonText(std::string_view utf8)
{
    Json parsed = parseAnswer(utf8);
    if (!parsed.is_discarded())
        root_ = std::move(parsed);
}

JsonText::JsonText(nlohmann::json value) : root_(std::move(value)) {}

bool JsonText::Find(const QString& path)
{
    found_ = root_.is_null() ? nullptr : walk(root_, path);
    return found_ != nullptr;
}

QString JsonText::asText() const
{
    if (!found_ || found_->is_null())
        return {};
    if (found_->is_string())
        return QString::fromStdString(found_->get_ref<const std::string&>());
    // Writing a value out recurses once per level.
    if (!nestingWithin(*found_))
        return {};
    return QString::fromStdString(found_->dump(-1, ' ', false, Json::error_handler_t::replace));
}

qint32 JsonText::asInt() const
{
    if (!found_)
        return 0;
    if (found_->is_number_integer() || found_->is_number_unsigned() || found_->is_number_float())
        return saturated(found_->get<double>());
    if (found_->is_boolean())
        return found_->get<bool>() ? 1 : 0;
    if (found_->is_string())
        return QString::fromStdString(found_->get_ref<const std::string&>()).toInt();
    return 0;
}

bool JsonText::asBool() const
{
    if (!found_)
        return false;
    if (found_->is_boolean())
        return found_->get<bool>();
    if (found_->is_number())
        return found_->get<double>() != 0;
    if (found_->is_string())
        return QString::fromStdString(found_->get_ref<const std::string&>())
                   .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return false;
}

}  // namespace repodesk
