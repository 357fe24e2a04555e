#pragma once
// JSON path look-up on nlohmann::json parsed without exceptions: "[3].name",
// "values[0].links.clone[0].href".
#include <QString>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace repodesk {

// A path split into its steps once ("values[0].links.clone[0].href": a name, an index, two
// names, an index, a name), for look-ups repeated on every repository of a page. Name
// steps follow "." or start the path, index steps are "[digits]"; blanks around a name are
// ignored. A malformed path finds nothing.
class JsonPath {
public:
    explicit JsonPath(const QString& path);
    // The value at the path below from; none when a step does not match.
    const nlohmann::json* find(const nlohmann::json& from) const;

private:
    struct Step {
        std::string name; // UTF-8; empty for an index step
        std::size_t index = 0;
        bool isIndex = false;
    };
    std::vector<Step> steps_;
    bool malformed_ = false;
};

// One value of a parsed text (a repository of a page) answering look-ups by path below it.
// The value must outlive it. null counts as found and reads as empty text, 0 or false.
class JsonNode {
public:
    explicit JsonNode(const nlohmann::json& value) : value_(value) {}

    bool Find(const JsonPath& path);
    QString asText() const;
    qint32 asInt() const;
    bool asBool() const;

private:
    const nlohmann::json& value_;
    const nlohmann::json* found_ = nullptr;
};

// A parsed JSON text answering look-ups by path ("[3].name", "values[0].links.clone[0].href").
// Text that does not parse holds nothing, so every look-up is not found.
class JsonText {
public:
    JsonText() = default;
    explicit JsonText(std::string_view utf8);
    explicit JsonText(nlohmann::json value);

    // True when a value stands at path; it is then readable with the accessors below.
    // null counts as found and reads as empty text, 0 or false.
    bool Find(const QString& path);
    QString asText() const;
    qint32 asInt() const;
    bool asBool() const;

    const nlohmann::json& root() const { return root_; }

private:
    nlohmann::json root_;
    const nlohmann::json* found_ = nullptr;
};

} // namespace repodesk
