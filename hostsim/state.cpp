#include "hostsim/state.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace hostsim {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && lowerCase(a) == lowerCase(b);
}

std::string pathFromName(const std::string& name)
{
    std::string path = lowerCase(name);
    std::replace(path.begin(), path.end(), ' ', '-');
    return path;
}

std::string githubName(const std::string& name)
{
    std::string result = name;
    for (char& c : result)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '-';
    return result;
}

std::string nowUtc()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

State::State(const Seed& seed)
{
    long long userId = 1;
    for (const SeedAccount& source : seed.accounts) {
        Account account;
        account.kind = source.kind;
        account.userId = userId++;
        account.login = source.login;
        account.token = source.token;
        account.workspace = source.workspace.empty() ? source.login : source.workspace;
        account.email = source.email;
        accounts_.push_back(std::move(account));
        for (const SeedRepository& seeded : source.repositories) {
            Repository repo;
            repo.name = seeded.name;
            repo.path = (source.kind == Kind::Gitlab || source.kind == Kind::Bitbucket) ? pathFromName(seeded.name)
                                                                                        : seeded.name;
            repo.description = seeded.description;
            repo.isPrivate = seeded.isPrivate;
            repo.empty = seeded.empty;
            repo.createdAt = seeded.createdAt;
            repo.commitsAnswer = seeded.commitsAnswer;
            repo.undeletable = seeded.undeletable;
            add(accounts_.back(), std::move(repo));
        }
    }
}

Account* State::accountByToken(Kind kind, const std::string& token)
{
    if (token.empty())
        return nullptr;
    for (Account& account : accounts_)
        if (account.kind == kind && account.token == token)
            return &account;
    return nullptr;
}

Account* State::accountByOwner(Kind kind, const std::string& owner)
{
    for (Account& account : accounts_)
        if (account.kind == kind && sameName(account.owner(), owner))
            return &account;
    return nullptr;
}

const Account* State::accountByOwner(Kind kind, const std::string& owner) const
{
    return const_cast<State*>(this)->accountByOwner(kind, owner);
}

Repository* State::repositoryByPath(Account& account, const std::string& path)
{
    for (Repository& repo : account.repositories)
        if (sameName(repo.path, path))
            return &repo;
    return nullptr;
}

Repository* State::repositoryByName(Account& account, const std::string& name)
{
    for (Repository& repo : account.repositories)
        if (sameName(repo.name, name))
            return &repo;
    return nullptr;
}

Repository& State::add(Account& account, Repository repo)
{
    repo.id = nextRepositoryId_++;
    account.repositories.push_back(std::move(repo));
    return account.repositories.back();
}

bool State::remove(Account& account, long long id)
{
    auto& repos = account.repositories;
    auto it = std::find_if(repos.begin(), repos.end(), [id](const Repository& r) { return r.id == id; });
    if (it == repos.end())
        return false;
    repos.erase(it);
    return true;
}

Repository* State::repositoryById(Kind kind, long long id, Account** owner)
{
    for (Account& account : accounts_) {
        if (account.kind != kind)
            continue;
        for (Repository& repo : account.repositories)
            if (repo.id == id) {
                if (owner)
                    *owner = &account;
                return &repo;
            }
    }
    return nullptr;
}

} // namespace hostsim
