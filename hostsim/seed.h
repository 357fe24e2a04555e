#pragma once
// What the simulator starts with: hosting accounts and their repositories.
// Built in code by tests and benchmarks, or read from a JSON seed file by the program.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

enum class Kind { Github, Gitlab, Gitea, Bitbucket };

inline constexpr Kind allKinds[] = {Kind::Github, Kind::Gitlab, Kind::Gitea, Kind::Bitbucket};

// "github", "gitlab", "gitea", "bitbucket".
const char* kindWord(Kind kind);
std::optional<Kind> kindFromWord(std::string_view word);

struct SeedRepository {
    std::string name;
    std::optional<std::string> description; // nullopt: the service answers null
    bool isPrivate = false;
    bool empty = false;                             // no commits
    bool undeletable = false;                       // the service refuses to delete it (403)
    std::string createdAt = "2024-01-15T09:30:00Z"; // UTC, "YYYY-MM-DDTHH:MM:SSZ"
    // bitbucket: the exact body of the commits answer, so that a test can pick its length.
    std::optional<std::string> commitsAnswer;
    // Its git content has the ref of a pull request (github, gitea: refs/pull/1/head) or a
    // merge request (gitlab: refs/merge-requests/1/head), as every repository that ever had one.
    bool pullRequest = false;
    // The organisation (github, gitea), group (gitlab, by its full path "group/subgroup") or
    // workspace (bitbucket) that owns it, the account then being a member of it (its "orgs");
    // github, gitea: or another user, the account then being a collaborator. Empty: the account itself.
    std::string owner;
};

struct SeedAccount {
    Kind kind = Kind::Github;
    std::string login;     // user name; for bitbucket the user's nickname
    std::string token;     // access token (bitbucket: the API token)
    std::string workspace; // bitbucket: owner segment of the paths (defaults to login)
    std::string email;     // bitbucket: the basic-authentication user name
    std::vector<SeedRepository> repositories;
    // The organisations, groups (full paths; a group's member is its subgroups' too) or
    // workspaces the user is a member of.
    std::vector<std::string> orgs;
};

class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Seed {
    std::vector<SeedAccount> accounts;

    // Raises SeedError with a message naming what is wrong.
    static Seed fromJson(const std::string& text);
    static Seed fromFile(const std::string& path);
};

} // namespace hostsim
