#include "hostsim/seed.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace hostsim {

const char* kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Github:
        return "github";
    case Kind::Gitlab:
        return "gitlab";
    case Kind::Gitea:
        return "gitea";
    case Kind::Bitbucket:
        return "bitbucket";
    }
    return "";
}

std::optional<Kind> kindFromWord(std::string_view word)
{
    for (Kind kind : allKinds)
        if (word == kindWord(kind))
            return kind;
    return std::nullopt;
}

namespace {

using nlohmann::json;

std::string textMember(const json& object, const char* key, const std::string& where, bool required)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required)
            throw SeedError(where + ": \"" + key + "\" is missing");
        return {};
    }
    if (!it->is_string())
        throw SeedError(where + ": \"" + key + "\" must be a text");
    return it->get<std::string>();
}

bool flagMember(const json& object, const char* key, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end())
        return false;
    if (!it->is_boolean())
        throw SeedError(where + ": \"" + key + "\" must be true or false");
    return it->get<bool>();
}

SeedRepository readRepository(const json& item, const std::string& where)
{
    if (!item.is_object())
        throw SeedError(where + " must be an object");
    SeedRepository repo;
    repo.name = textMember(item, "name", where, true);
    if (repo.name.empty())
        throw SeedError(where + ": \"name\" is empty");
    repo.owner = textMember(item, "owner", where, false);
    if (auto it = item.find("description"); it != item.end() && !it->is_null())
        repo.description = textMember(item, "description", where, false);
    repo.isPrivate = flagMember(item, "private", where);
    repo.empty = flagMember(item, "empty", where);
    repo.undeletable = flagMember(item, "undeletable", where);
    if (auto created = textMember(item, "created", where, false); !created.empty())
        repo.createdAt = created;
    if (item.contains("commits_answer"))
        repo.commitsAnswer = textMember(item, "commits_answer", where, true);
    repo.pullRequest = flagMember(item, "pull_request", where);
    return repo;
}

SeedAccount readAccount(const json& item, const std::string& where)
{
    if (!item.is_object())
        throw SeedError(where + " must be an object");
    SeedAccount account;
    const std::string word = textMember(item, "kind", where, true);
    auto kind = kindFromWord(word);
    if (!kind)
        throw SeedError(where + ": unknown kind \"" + word + "\"");
    account.kind = *kind;
    account.login = textMember(item, "login", where, true);
    account.token = textMember(item, "token", where, true);
    account.workspace = textMember(item, "workspace", where, false);
    account.email = textMember(item, "email", where, account.kind == Kind::Bitbucket);
    if (account.kind == Kind::Bitbucket && account.workspace.empty())
        account.workspace = account.login;
    if (auto it = item.find("orgs"); it != item.end()) {
        if (!it->is_array())
            throw SeedError(where + ": \"orgs\" must be an array");
        for (const json& org : *it) {
            if (!org.is_string() || org.get<std::string>().empty())
                throw SeedError(where + ": every one of \"orgs\" must be a name");
            account.orgs.push_back(org.get<std::string>());
        }
    }
    if (auto it = item.find("repositories"); it != item.end()) {
        if (!it->is_array())
            throw SeedError(where + ": \"repositories\" must be an array");
        for (size_t i = 0; i < it->size(); ++i)
            account.repositories.push_back(readRepository((*it)[i], where + ", repository " + std::to_string(i + 1)));
    }
    return account;
}

} // namespace

Seed Seed::fromJson(const std::string& text)
{
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded())
        throw SeedError("the seed is not valid JSON");
    if (!root.is_object() || !root.contains("accounts") || !root["accounts"].is_array())
        throw SeedError("the seed needs an \"accounts\" array");
    Seed seed;
    const json& accounts = root["accounts"];
    for (size_t i = 0; i < accounts.size(); ++i)
        seed.accounts.push_back(readAccount(accounts[i], "account " + std::to_string(i + 1)));
    return seed;
}

Seed Seed::fromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SeedError("cannot read the seed file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return fromJson(text.str());
}

} // namespace hostsim
