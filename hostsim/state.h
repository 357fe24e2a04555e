#pragma once
// The accounts and repositories the simulator holds while it runs.
// Not locked: the server holds its own mutex around every use.
#include "hostsim/seed.h"

#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct Repository {
    long long id = 0;
    std::string name; // display name
    // Address segment: gitlab's path (lower case, blanks to "-"), bitbucket's slug; the name otherwise.
    std::string path;
    std::optional<std::string> description;
    bool isPrivate = false;
    bool empty = true;
    bool mirror = false;
    bool undeletable = false; // deletion is refused, as for a token that may not delete it
    std::string createdAt;    // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    std::optional<std::string> commitsAnswer;
    bool pullRequest = false;               // its git content has a pull (merge) request's ref
    std::vector<std::string> collaborators; // github, gitea: logins of others it is shared with
    bool archived = false;
    std::string markedOn; // gitlab: the day it was marked for deletion ("YYYY-MM-DD"); empty when not
};

struct Account {
    Kind kind = Kind::Github;
    long long userId = 0;
    std::string login;
    std::string token;
    std::string workspace;
    std::string email;
    // An organisation (github, gitea), a group (gitlab; a subgroup's login is its full path,
    // "parent/child") or a workspace (bitbucket): no token of its own; its members act for it.
    bool organisation = false;
    // The organisations, groups or workspaces the user is a member of; a group's member is one
    // of its subgroups' too.
    std::vector<std::string> orgs;
    std::vector<Repository> repositories; // in seed order, then in order of creation

    // The owner segment of this account's addresses: the workspace for bitbucket, else the login.
    const std::string& owner() const { return kind == Kind::Bitbucket ? workspace : login; }
};

// Names and paths compare as the services compare them: without regard to case.
bool sameName(const std::string& a, const std::string& b);
std::string lowerCase(std::string text);
// gitlab's project path from a name; bitbucket's slug likewise.
std::string pathFromName(const std::string& name);
// github replaces every character outside letters, digits, ".", "-" and "_" by "-".
std::string githubName(const std::string& name);
std::string nowUtc();

// A repository with the account that owns it.
struct OwnedRepository {
    const Account* owner;
    const Repository* repository;
};

class State {
public:
    explicit State(const Seed& seed);

    std::vector<Account>& accounts() { return accounts_; }
    const std::vector<Account>& accounts() const { return accounts_; }

    Account* accountByToken(Kind kind, const std::string& token);
    Account* accountByOwner(Kind kind, const std::string& owner);
    const Account* accountByOwner(Kind kind, const std::string& owner) const;
    static Repository* repositoryByPath(Account& account, const std::string& path);
    static Repository* repositoryByName(Account& account, const std::string& name);

    // Adds a repository to the account and gives it an id; returns it.
    Repository& add(Account& account, Repository repo);
    static bool remove(Account& account, long long id);
    // Finds a repository by its id among every account of a kind.
    Repository* repositoryById(Kind kind, long long id, Account** owner);

    // user is owner, or a member of the organisation owner: it may do what an owner does.
    static bool actsAsOwner(const Account& user, const Account& owner);
    // The organisations (groups, workspaces) of the user's kind it is a member of, in the
    // order of the accounts.
    std::vector<const Account*> ownersOf(const Account& user) const;
    // gitlab: the group and its subgroups, the group first.
    std::vector<const Account*> groupAndSubgroups(const Account& group) const;
    // gitlab: the parent group of a subgroup; nullptr for a top-level group.
    const Account* parentGroup(const Account& group) const;
    // user may see the repository: it is public, user acts as its owner, or it is shared with user.
    static bool maySee(const Account* user, const Account& owner, const Repository& repo);
    // user may push to it: user acts as its owner, or it is shared with user.
    static bool mayWrite(const Account* user, const Account& owner, const Repository& repo);
    // github's and gitea's /user/repos: the user's own repositories, those of its
    // organisations (in the order of its "orgs") and those shared with it.
    std::vector<OwnedRepository> userRepositories(const Account& user) const;

private:
    // The account of that kind and owner, made (without a token) when there is none yet.
    size_t ownerIndex(Kind kind, const std::string& owner, bool organisation);

    std::vector<Account> accounts_;
    long long nextRepositoryId_ = 1000;
    bool shared_ = false; // some repository has collaborators
};

} // namespace hostsim
