#pragma once
// The simulator's accounts of the HTTP client tests: one of each kind, with tokens the
// traffic log must never show.
#include "hostsim/seed.h"

namespace repodesk::testing {

inline hostsim::Seed httpTestSeed()
{
    using hostsim::Kind;
    hostsim::Seed s;
    s.accounts.push_back({Kind::Github, "octo", "ghp_github_secret", "", "", {{"hello", "first"}}});
    s.accounts.push_back({Kind::Gitlab, "zz", "glpat-gitlab-secret", "", "", {{"proj", "p"}}});
    s.accounts.push_back({Kind::Gitea, "zuvo", "gitea-secret-token", "", "", {{"tools", "t"}}});
    s.accounts.push_back({Kind::Bitbucket, "me", "ATBB-bitbucket-secret", "ws", "me@example.org", {{"site", "s"}}});
    return s;
}

} // namespace repodesk::testing
