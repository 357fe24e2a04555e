#pragma once
// The accounts of the tests that talk to hostsim: the seed of their repositories, the
// credentials file's records that stand for them, and the server's TLS options.
#include "hostsim/server.h"

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace repodesk::testing {

using hostsim::Kind;

// One record of the credentials file; several labels may stand for one simulator account.
struct Record {
    QString label;
    Kind kind;
    std::string owner; // login; bitbucket: the workspace
    std::string token;
};

inline const std::string kBitbucketUser = "dev@example.com";

inline const Record kRecords[] = {
    {"gitlab-main", Kind::Gitlab, "lab", "glpat-lab-token"},
    {"gitea-main", Kind::Gitea, "tea", "gitea-tea-token"},
    {"my-github", Kind::Github, "octo", "ghp-octo-token"},
    {"bitbucket-team", Kind::Bitbucket, "team", "bb-team-token"},
    {"gitea-target", Kind::Gitea, "tgt", "gitea-tgt-token"},
    {"github-target", Kind::Github, "hub", "ghp-hub-token"},
    {"bitbucket-to-gitea", Kind::Gitea, "tea", "gitea-tea-token"},
    {"gitea-github-mirror", Kind::Gitea, "tea", "gitea-tea-token"},
    {"nothing", Kind::Gitea, "tea", "gitea-tea-token"},
    {"gitlab-wrong-token", Kind::Gitlab, "lab", "glpat-wrong-token"},
};

inline hostsim::SeedRepository repository(const std::string& name, const std::string& description = "")
{
    hostsim::SeedRepository repo;
    repo.name = name;
    repo.description = description.empty() ? "About " + name : description;
    return repo;
}

inline hostsim::Seed operationsSeed()
{
    auto account = [](Kind kind, const std::string& owner, const std::string& token, std::vector<std::string> names) {
        hostsim::SeedAccount a;
        a.kind = kind;
        a.login = kind == Kind::Bitbucket ? "dev" : owner;
        a.token = token;
        if (kind == Kind::Bitbucket) {
            a.workspace = owner;
            a.email = kBitbucketUser;
        }
        for (const std::string& name : names)
            a.repositories.push_back(repository(name));
        return a;
    };
    hostsim::Seed seed;
    seed.accounts = {
        account(Kind::Gitlab, "lab", "glpat-lab-token", {"proj", "My Project", "a", "b", "c"}),
        account(Kind::Gitea, "tea", "gitea-tea-token", {"taken", "a", "b", "c"}),
        account(Kind::Github, "octo", "ghp-octo-token", {"taken", "a", "b", "c"}),
        account(Kind::Bitbucket, "team", "bb-team-token", {"MyRepo", "a", "b", "c"}),
        account(Kind::Gitea, "tgt", "gitea-tgt-token", {"proj", "gitlab-proj"}),
        account(Kind::Github, "hub", "ghp-hub-token", {"proj", "gitlab-proj"}),
    };
    seed.accounts[1].repositories.push_back(repository("twin", "the same as its sibling"));
    return seed;
}

// The operations seed as today's services hold it too: github's octo and gitea's tea are
// members of the organisation acme, which has a "dup" beside their own, and collaborators on
// friend's "shared"; "a" of github, gitea and gitlab had a pull (merge) request; bitbucket's
// team has "Shop Backend" (slug shop-backend).
inline hostsim::Seed servicesTodaySeed()
{
    hostsim::Seed seed = operationsSeed();
    seed.accounts[0].repositories[2].pullRequest = true; // lab's "a"
    for (hostsim::SeedAccount& account : seed.accounts) {
        if (account.login != "octo" && account.login != "tea")
            continue;
        account.repositories[1].pullRequest = true; // "a"
        account.orgs = {"acme"};
        hostsim::SeedRepository own = repository("dup", "the own dup");
        hostsim::SeedRepository theirs = repository("dup", "acme's dup");
        theirs.owner = "acme";
        hostsim::SeedRepository shared = repository("shared", "friend's, shared");
        shared.owner = "friend";
        account.repositories.insert(account.repositories.end(), {own, theirs, shared});
    }
    seed.accounts[3].repositories.push_back(repository("Shop Backend"));
    return seed;
}

// Today's services (github's and gitea's acme) with gitlab's lab a member of the group
// "studio" ("site", "docs"; its subgroup "studio/tools" "tool1"), bitbucket's team user of the
// workspace "clients" ("portal"), gitea's target tgt of the organisation "tgt-org", which holds
// a "docs" already, and github's target hub of "hub-crew".
inline hostsim::Seed ownersSeed()
{
    hostsim::Seed seed = servicesTodaySeed();
    auto owned = [](const std::string& name, const std::string& owner) {
        hostsim::SeedRepository repo = repository(name);
        repo.owner = owner;
        return repo;
    };
    for (hostsim::SeedAccount& account : seed.accounts) {
        if (account.kind == Kind::Gitlab) {
            account.orgs = {"studio"};
            account.repositories.insert(account.repositories.end(), {owned("site", "studio"), owned("docs", "studio"),
                                                                     owned("tool1", "studio/tools")});
        } else if (account.kind == Kind::Bitbucket) {
            account.orgs = {"clients"};
            account.repositories.push_back(owned("portal", "clients"));
        } else if (account.login == "tgt") {
            account.orgs = {"tgt-org"};
            account.repositories.push_back(owned("docs", "tgt-org"));
        } else if (account.login == "hub") {
            account.orgs = {"hub-crew"};
        }
    }
    return seed;
}

// The CA file must keep one path for the whole process: the HTTP client reads CURL_CA_BUNDLE once.
inline const std::string& caDirectory()
{
    static QTemporaryDir directory;
    static const std::string path = directory.path().toStdString();
    return path;
}

inline hostsim::ServerOptions tlsOptions()
{
    hostsim::ServerOptions options;
    options.tls = true;
    options.caDir = caDirectory();
    return options;
}

} // namespace repodesk::testing
