#include "repodesk/engine/listing/page_parse.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/json/json_bounds.h"
#include "repodesk/engine/listing/field_map.h"
#include "repodesk/engine/listing/listed_repository.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include <simdjson.h>

namespace repodesk {

namespace {

using nlohmann::json;

// The members of a repository that the listing reads: the first step of every field
// name of every kind, the members that tell the kinds apart, and whose it is.
bool memberRead(std::string_view name)
{
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> members{"blobs_url", "http_url_to_repo", "scm", "clone_url"};
        members.insert(kOwnerMembers.begin(), kOwnerMembers.end());
        const HostKind kinds[] = {HostKind::github, HostKind::gitlab, HostKind::gitea, HostKind::bitbucket};
        const Role roles[] = {Role::name,      Role::description, Role::date, Role::isPrivate,
                              Role::clone_url, Role::id,          Role::path, Role::empty};
        static const QRegularExpression stepEnd(QStringLiteral("[.\\[]"));
        for (HostKind kind : kinds)
            for (Role role : roles) {
                const QString firstStep = fieldName(kind, role).section(stepEnd, 0, 0).trimmed();
                if (!firstStep.isEmpty())
                    members.insert(firstStep.toStdString());
            }
        return members;
    }();
    // Asked once for every member of every repository: a hash look-up.
    static const std::unordered_set<std::string_view> lookUp(names.begin(), names.end());
    return lookUp.count(name) > 0;
}

// Whether only some members of a repository member's object are read (kOwnerChildren).
bool childrenChosen(std::string_view member)
{
    return std::any_of(kOwnerChildren.begin(), kOwnerChildren.end(),
                       [&](const auto& pair) { return member == pair.first; });
}

bool childRead(std::string_view member, std::string_view child)
{
    return std::any_of(kOwnerChildren.begin(), kOwnerChildren.end(),
                       [&](const auto& pair) { return member == pair.first && child == pair.second; });
}

// Deeper pages take the careful way, which applies the bound itself.
constexpr std::size_t kFastDepth = kJsonDepthLimit - 16;

json built(simdjson::dom::element value);

// The elements of an array, each built by build.
template <class Build> json builtArray(simdjson::dom::element value, Build build)
{
    json array = json::array();
    const simdjson::dom::array items = value.get_array().value_unsafe();
    for (simdjson::dom::element item : items)
        array.push_back(build(item));
    return array;
}

// The members of an object that keep(key) keeps, each built by build(key, value). A
// repeated member keeps its last value, as nlohmann::json's parser does.
template <class Keep, class Build> json builtObject(simdjson::dom::element value, Keep keep, Build build)
{
    json object = json::object();
    const simdjson::dom::object members = value.get_object().value_unsafe();
    for (simdjson::dom::key_value_pair member : members)
        if (keep(member.key))
            object[std::string(member.key)] = build(member.key, member.value);
    return object;
}

bool everyMember(std::string_view)
{
    return true;
}

// A value as nlohmann::json's parser builds it: non-negative integers unsigned, the rest signed.
json built(simdjson::dom::element value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::ARRAY:
        return builtArray(value, built);
    case simdjson::dom::element_type::OBJECT:
        return builtObject(value, everyMember,
                           [](std::string_view, simdjson::dom::element member) { return built(member); });
    case simdjson::dom::element_type::INT64: {
        const std::int64_t number = value.get_int64().value_unsafe();
        return number >= 0 ? json(std::uint64_t(number)) : json(number);
    }
    case simdjson::dom::element_type::UINT64:
        return value.get_uint64().value_unsafe();
    case simdjson::dom::element_type::DOUBLE:
        return value.get_double().value_unsafe();
    case simdjson::dom::element_type::STRING:
        return std::string(value.get_string().value_unsafe());
    case simdjson::dom::element_type::BOOL:
        return value.get_bool().value_unsafe();
    case simdjson::dom::element_type::NULL_VALUE:
        break;
    }
    return nullptr;
}

// A repository keeps only the members read (of an owner object only what is read of it);
// anything else stays whole.
json builtRepository(simdjson::dom::element value)
{
    if (value.type() != simdjson::dom::element_type::OBJECT)
        return built(value);
    return builtObject(value, memberRead, [](std::string_view key, simdjson::dom::element member) {
        if (member.type() != simdjson::dom::element_type::OBJECT || !childrenChosen(key))
            return built(member);
        return builtObject(
            member, [key](std::string_view child) { return childRead(key, child); },
            [](std::string_view, simdjson::dom::element child) { return built(child); });
    });
}

// A list of repositories: the objects right inside it are repositories (also when the
// list is an object, as the careful parse's filter sees it).
json builtRepositories(simdjson::dom::element list)
{
    if (list.type() == simdjson::dom::element_type::ARRAY)
        return builtArray(list, builtRepository);
    if (list.type() != simdjson::dom::element_type::OBJECT)
        return built(list);
    return builtObject(list, everyMember,
                       [](std::string_view, simdjson::dom::element member) { return builtRepository(member); });
}

json builtPage(simdjson::dom::element page)
{
    if (page.type() != simdjson::dom::element_type::OBJECT)
        return builtRepositories(page);
    return builtObject(page, everyMember, [](std::string_view key, simdjson::dom::element member) {
        return key == "values" ? builtRepositories(member) : built(member);
    });
}

// nlohmann::json reads "-0" as a signed integer and "0" as an unsigned one; simdjson reads
// both alike. The repeat check hashes the types too, so a page holding "-0" outside a
// string or a fraction takes the careful way (a name ending in "-0" sends one there too).
bool holdsMinusZero(std::string_view text)
{
    for (std::size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
        const std::size_t next = at + 2;
        if (next == text.size() || !(std::isdigit(static_cast<unsigned char>(text[next])) || text[next] == '.' ||
                                     text[next] == 'e' || text[next] == 'E'))
            return true;
    }
    return false;
}

// One parser per thread keeps its buffers from page to page.
simdjson::dom::parser& fastParser()
{
    thread_local simdjson::dom::parser parser;
    if (parser.capacity() == 0 && parser.allocate(1 << 16, kFastDepth) != simdjson::SUCCESS)
        parser = simdjson::dom::parser();
    return parser;
}

// text: valid UTF-8 already.
nlohmann::json parseCarefully(const QByteArray& text)
{
    bool topIsArray = false;
    std::string topKey;
    std::string memberKey;       // the repository member last read
    bool afterMemberKey = false; // the event before was that member's key
    bool choosing = false;       // inside the object of a member whose members are chosen
    auto keep = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::array_start && depth == 0)
            topIsArray = true;
        const bool inRepositories = topIsArray || topKey == "values";
        const int memberDepth = topIsArray ? 2 : 3;
        const bool starts = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (starts && depth == memberDepth)
            choosing = inRepositories && afterMemberKey && event == json::parse_event_t::object_start &&
                       childrenChosen(memberKey);
        afterMemberKey = false;
        if (event != json::parse_event_t::key)
            return true;
        const std::string& key = parsed.get_ref<const std::string&>();
        if (depth == 1)
            topKey = key;
        if (inRepositories && depth == memberDepth) {
            memberKey = key;
            afterMemberKey = true;
            return memberRead(key);
        }
        if (choosing && depth == memberDepth + 1)
            return childRead(memberKey, key);
        return true;
    };
    return parseAnswer(std::string_view(text.constData(), text.size()), keep);
}

} // namespace

nlohmann::json parsePage(const QByteArray& body)
{
    const QByteArray text = validUtf8(body);
    simdjson::dom::parser& parser = fastParser();
    simdjson::dom::element page;
    // A parser whose buffers could not be made with the lower bound would take the default one.
    if (parser.max_depth() > kFastDepth || holdsMinusZero(std::string_view(text.constData(), text.size())) ||
        parser.parse(text.constData(), std::size_t(text.size())).get(page) != simdjson::SUCCESS)
        return parseCarefully(text);
    return builtPage(page);
}

nlohmann::json parsePageCarefully(const QByteArray& body)
{
    return parseCarefully(validUtf8(body));
}

} // namespace repodesk
