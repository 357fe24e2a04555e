#pragma once
// Reading a listing answer: service kinds, the field-name map and JSON path look-up.
#include <QString>
#include <nlohmann/json.hpp>
#include <string_view>

namespace repodesk {

enum class HostKind { github = 0, gitlab = 1, gitea = 2, bitbucket = 3, unknown = 4 };

enum class Role { name, description, date, isPrivate, clone_url, id, path, empty };

// The field name of a role for a kind; empty for the unknown kind (and bitbucket's "empty").
QString fieldName(HostKind kind, Role role);

// Path prefix of repository i (from 0): "[i]." or, for bitbucket, "values[i].".
QString elementPrefix(HostKind kind, int i);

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

// The kind recognised from the shape of a listing answer.
HostKind recognizeKind(JsonText& listing);

}  // namespace repodesk
