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

namespace {

// owner is the group named or one of its subgroups ("group/sub").
bool withinGroup(const std::string& group, const std::string& owner)
{
    return sameName(group, owner) || (owner.size() > group.size() && owner[group.size()] == '/' &&
                                      sameName(group, owner.substr(0, group.size())));
}

} // namespace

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
        account.orgs = source.orgs;
        accounts_.push_back(std::move(account));
    }
    // Organisations and other owners come after the seed's accounts, so those keep their numbers.
    for (const SeedAccount& source : seed.accounts)
        for (const std::string& org : source.orgs)
            ownerIndex(source.kind, org, true);
    for (size_t index = 0; index < seed.accounts.size(); ++index) {
        const SeedAccount& source = seed.accounts[index];
        for (const SeedRepository& seeded : source.repositories) {
            const bool own = seeded.owner.empty() || sameName(seeded.owner, source.login);
            // A subgroup of one of the account's groups is a group too.
            const bool inOrg = std::any_of(source.orgs.begin(), source.orgs.end(),
                                           [&](const std::string& org) { return withinGroup(org, seeded.owner); });
            const size_t ownerAt = own ? index : ownerIndex(source.kind, seeded.owner, inOrg);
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
            repo.pullRequest = seeded.pullRequest;
            if (!own && !accounts_[ownerAt].organisation) {
                repo.collaborators.push_back(source.login);
                shared_ = true;
            }
            add(accounts_[ownerAt], std::move(repo));
        }
    }
}

size_t State::ownerIndex(Kind kind, const std::string& owner, bool organisation)
{
    for (size_t i = 0; i < accounts_.size(); ++i)
        if (accounts_[i].kind == kind && sameName(accounts_[i].owner(), owner))
            return i;
    Account account;
    account.kind = kind;
    account.userId = static_cast<long long>(accounts_.size()) + 1;
    account.login = owner;
    account.workspace = owner;
    account.organisation = organisation;
    accounts_.push_back(std::move(account));
    return accounts_.size() - 1;
}

bool State::actsAsOwner(const Account& user, const Account& owner)
{
    if (&user == &owner)
        return true;
    if (!owner.organisation || owner.kind != user.kind)
        return false;
    return std::any_of(user.orgs.begin(), user.orgs.end(),
                       [&](const std::string& org) { return withinGroup(org, owner.login); });
}

std::vector<const Account*> State::ownersOf(const Account& user) const
{
    std::vector<const Account*> owners;
    for (const Account& account : accounts_)
        if (account.organisation && actsAsOwner(user, account))
            owners.push_back(&account);
    return owners;
}

std::vector<const Account*> State::groupAndSubgroups(const Account& group) const
{
    std::vector<const Account*> groups{&group};
    for (const Account& account : accounts_)
        if (&account != &group && account.kind == group.kind && account.organisation &&
            withinGroup(group.login, account.login))
            groups.push_back(&account);
    return groups;
}

const Account* State::parentGroup(const Account& group) const
{
    const size_t slash = group.login.rfind('/');
    return slash == std::string::npos ? nullptr : accountByOwner(group.kind, group.login.substr(0, slash));
}

namespace {

bool sharedWith(const Account& user, const Repository& repo)
{
    return std::find(repo.collaborators.begin(), repo.collaborators.end(), user.login) != repo.collaborators.end();
}

} // namespace

bool State::maySee(const Account* user, const Account& owner, const Repository& repo)
{
    return !repo.isPrivate || mayWrite(user, owner, repo);
}

bool State::mayWrite(const Account* user, const Account& owner, const Repository& repo)
{
    return user && (actsAsOwner(*user, owner) || sharedWith(*user, repo));
}

std::vector<OwnedRepository> State::userRepositories(const Account& user) const
{
    std::vector<OwnedRepository> listed;
    listed.reserve(user.repositories.size());
    for (const Repository& repo : user.repositories)
        listed.push_back({&user, &repo});
    for (const std::string& org : user.orgs)
        if (const Account* owner = accountByOwner(user.kind, org); owner && owner->organisation)
            for (const Repository& repo : owner->repositories)
                listed.push_back({owner, &repo});
    for (const Account& other : accounts_) {
        if (!shared_ || other.kind != user.kind || &other == &user)
            continue;
        for (const Repository& repo : other.repositories)
            if (sharedWith(user, repo))
                listed.push_back({&other, &repo});
    }
    return listed;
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
