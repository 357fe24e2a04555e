#pragma once
// The seed the simulator's tests start from: one account of each kind with the same
// seven repositories (the third private, the second empty with no description), and
// bitbucket repositories whose commits answers are 29 and 30 bytes long.
#include "hostsim/seed.h"
#include "http_call.h"

namespace hostsim::testing {

inline const char* tokenOf(Kind kind)
{
    switch (kind) {
    case Kind::Github:
        return "ghp_test_token";
    case Kind::Gitlab:
        return "glpat-test-token";
    case Kind::Gitea:
        return "gitea-test-token";
    case Kind::Bitbucket:
        return "ATATT-test-token";
    }
    return "";
}

inline const char* ownerOf(Kind kind)
{
    return kind == Kind::Bitbucket ? "team" : kind == Kind::Gitlab ? "lab" : "octo";
}

inline const char* bitbucketEmail = "dev@example.com";

inline std::vector<std::string> seededNames(Kind kind)
{
    const bool paths = kind == Kind::Gitlab || kind == Kind::Bitbucket;
    return {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", paths ? "Big Project" : "eta"};
}

inline Seed testSeed()
{
    Seed seed;
    for (Kind kind : allKinds) {
        SeedAccount account;
        account.kind = kind;
        account.login = kind == Kind::Bitbucket ? "dev" : ownerOf(kind);
        account.token = tokenOf(kind);
        if (kind == Kind::Bitbucket) {
            account.workspace = "team";
            account.email = bitbucketEmail;
        }
        for (const std::string& name : seededNames(kind)) {
            SeedRepository repo;
            repo.name = name;
            repo.description = "About " + name;
            account.repositories.push_back(repo);
        }
        account.repositories[1].empty = true;
        account.repositories[1].description.reset();
        account.repositories[2].isPrivate = true;
        if (kind == Kind::Bitbucket) {
            SeedRepository short29{"short29", "29 bytes of commits", false, false};
            short29.commitsAnswer = std::string(R"({"values":[],"x":"0123456"})") + "89";
            SeedRepository long30 = short29;
            long30.name = "long30";
            long30.commitsAnswer = *short29.commitsAnswer + "!";
            account.repositories.push_back(short29);
            account.repositories.push_back(long30);
        }
        seed.accounts.push_back(account);
    }
    return seed;
}

// The kind's authorisation on a call: the header its clients send, or basic authentication.
inline void authorise(Call& call, Kind kind, const std::string& token)
{
    switch (kind) {
    case Kind::Github:
        call.headers.push_back("Authorization: bearer " + token);
        break;
    case Kind::Gitlab:
        call.headers.push_back("PRIVATE-TOKEN: " + token);
        break;
    case Kind::Gitea:
        call.headers.push_back("Authorization: token " + token);
        break;
    case Kind::Bitbucket:
        call.user = bitbucketEmail;
        call.password = token;
        break;
    }
}

} // namespace hostsim::testing
