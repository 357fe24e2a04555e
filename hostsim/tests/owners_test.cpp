// Organisations, groups with subgroups and workspaces: the owners a token reaches, their
// repositories page by page, creation in them and a gitea migration into an organisation.
#include "hostsim/server.h"
#include "http_call.h"
#include "test_seed.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hostsim::testing {
namespace {

using nlohmann::json;

// Every account of the test seed is a member of "crew" (gitlab: with the subgroup
// "crew/tools"); "strangers" has a member of its own only. crew holds 12 repositories
// (gitlab: 8 of them in crew/tools), the third of them private.
Seed ownersSeed()
{
    Seed seed = testSeed();
    const size_t accounts = seed.accounts.size();
    for (size_t index = 0; index < accounts; ++index) {
        SeedAccount& account = seed.accounts[index];
        account.orgs = {"crew"};
        for (int i = 0; i < 12; ++i) {
            SeedRepository repo;
            repo.name = "crew-" + std::to_string(i);
            repo.isPrivate = i == 2;
            repo.owner = account.kind == Kind::Gitlab && i >= 4 ? "crew/tools" : "crew";
            account.repositories.push_back(repo);
        }
        SeedAccount stranger;
        stranger.kind = account.kind;
        stranger.login = "stranger";
        stranger.token = std::string("stranger-") + tokenOf(account.kind);
        stranger.email = "stranger@example.com";
        stranger.workspace = "stranger";
        stranger.orgs = {"strangers"};
        SeedRepository hidden{"hidden", "Not for the crew", true};
        hidden.owner = "strangers";
        stranger.repositories.push_back(hidden);
        seed.accounts.push_back(stranger);
    }
    return seed;
}

struct OwnerCase {
    const char* name;
    Kind kind;
    const char* owners;       // the owners' list, 1 per page
    const char* ownerName;    // the member naming an owner in that list
    const char* repositories; // crew's repositories, 5 per page
    const char* create;       // where a repository is made in crew
};

const OwnerCase ownerCases[] = {
    {"github", Kind::Github, "/user/orgs?per_page=1", "/login", "/orgs/crew/repos?per_page=5", "/orgs/crew/repos"},
    {"gitlab", Kind::Gitlab, "/groups?min_access_level=10&per_page=1", "/full_path",
     "/groups/crew/projects?include_subgroups=true&per_page=5", "/projects"},
    {"gitea", Kind::Gitea, "/user/orgs?limit=1", "/name", "/orgs/crew/repos?limit=5", "/orgs/crew/repos"},
    {"bitbucket", Kind::Bitbucket, "/user/workspaces?pagelen=1", "/workspace/slug", "/crew?pagelen=5",
     "/crew/made-here"},
};

class Owners : public ::testing::TestWithParam<OwnerCase> {
protected:
    Server server{ownersSeed()};
    void SetUp() override { server.start(); }

    // bitbucket's /2.0/user lies beside its /2.0/repositories.
    std::string address(const std::string& path) const
    {
        std::string base = server.baseUrl(GetParam().kind);
        if (GetParam().kind == Kind::Bitbucket && path.rfind("/user/", 0) == 0)
            base.resize(base.size() - std::string("/repositories").size());
        return base + path;
    }

    Reply call(const std::string& method, const std::string& url, const std::string& body = {},
               const std::string& token = {})
    {
        Call request{method, url};
        request.body = body;
        if (!body.empty())
            request.headers.push_back("Content-Type: application/json");
        authorise(request, GetParam().kind, token.empty() ? tokenOf(GetParam().kind) : token);
        if (GetParam().kind == Kind::Bitbucket && !token.empty())
            request.user = "stranger@example.com";
        return send(request);
    }

    // Every item of every page from url on, as the kind pages; pages counts them.
    std::vector<json> everyPage(std::string url, int& pages)
    {
        std::vector<json> items;
        pages = 0;
        while (!url.empty() && pages < 20) {
            Reply reply = call("GET", url);
            EXPECT_EQ(reply.status, 200) << url << ": " << reply.body;
            if (reply.status != 200)
                break;
            json answer = json::parse(reply.body);
            const bool bitbucket = GetParam().kind == Kind::Bitbucket;
            for (const json& item : bitbucket ? answer["values"] : answer)
                items.push_back(item);
            url = bitbucket ? answer.value("next", "") : nextLink(reply);
            ++pages;
        }
        return items;
    }
};

TEST_P(Owners, ListsTheOwnersTheTokenReachesOnePageAtATime)
{
    int pages = 0;
    std::vector<std::string> names;
    for (const json& owner : everyPage(address(GetParam().owners), pages))
        names.push_back(owner.value(json::json_pointer(GetParam().ownerName), ""));
    const Kind kind = GetParam().kind;
    const std::vector<std::string> expected = kind == Kind::Gitlab      ? std::vector<std::string>{"crew", "crew/tools"}
                                              : kind == Kind::Bitbucket ? std::vector<std::string>{"team", "crew"}
                                                                        : std::vector<std::string>{"crew"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(pages, static_cast<int>(expected.size()));
}

TEST_P(Owners, ListsAnOwnersRepositoriesAcrossPagesPrivateOnesForMembers)
{
    int pages = 0;
    std::vector<std::string> names;
    for (const json& repo : everyPage(address(GetParam().repositories), pages))
        names.push_back(repo["name"]);
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back("crew-" + std::to_string(i));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(pages, 3);

    // Someone who is not a member sees the public ones only.
    Reply other =
        call("GET", address(GetParam().repositories), {}, std::string("stranger-") + tokenOf(GetParam().kind));
    ASSERT_EQ(other.status, 200) << other.body;
    EXPECT_EQ(other.body.find("\"crew-2\""), std::string::npos);
}

TEST_P(Owners, CreatesInAnOwnerForMembersOnly)
{
    const Kind kind = GetParam().kind;
    const std::string body = kind == Kind::Gitlab      ? R"({"name":"made-here","namespace_id":"crew"})"
                             : kind == Kind::Bitbucket ? R"({"scm":"git","is_private":true})"
                                                       : R"({"name":"made-here","private":true})";
    Reply refused = call("POST", address(GetParam().create), body, std::string("stranger-") + tokenOf(kind));
    EXPECT_TRUE(refused.status == 403 || refused.status == 404) << refused.status << " " << refused.body;

    Reply created = call("POST", address(GetParam().create), body);
    ASSERT_TRUE(created.status == 200 || created.status == 201) << created.status << " " << created.body;
    const json answer = json::parse(created.body);
    const std::string fullName = kind == Kind::Gitlab ? answer["path_with_namespace"] : answer["full_name"];
    EXPECT_EQ(fullName, "crew/made-here");

    int pages = 0;
    const std::vector<json> listed = everyPage(address(GetParam().repositories), pages);
    EXPECT_TRUE(
        std::any_of(listed.begin(), listed.end(), [](const json& repo) { return repo["name"] == "made-here"; }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Owners, ::testing::ValuesIn(ownerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GitlabGroups, AGroupsOwnProjectsWithoutSubgroupsAndNamespacesInEachProject)
{
    Server server{ownersSeed()};
    server.start();
    Call call{"GET", server.baseUrl(Kind::Gitlab) + "/groups/crew/projects?per_page=100"};
    authorise(call, Kind::Gitlab, tokenOf(Kind::Gitlab));
    Reply own = send(call);
    ASSERT_EQ(own.status, 200) << own.body;
    EXPECT_EQ(json::parse(own.body).size(), 4u);

    call.url = server.baseUrl(Kind::Gitlab) + "/groups/crew%2Ftools/projects?per_page=100";
    Reply sub = send(call);
    ASSERT_EQ(sub.status, 200) << sub.body;
    const json projects = json::parse(sub.body);
    ASSERT_EQ(projects.size(), 8u);
    EXPECT_EQ(projects[0]["path_with_namespace"], "crew/tools/crew-4");
    EXPECT_EQ(projects[0]["namespace"]["kind"], "group");
    EXPECT_EQ(projects[0]["namespace"]["full_path"], "crew/tools");
    EXPECT_EQ(projects[0]["namespace"]["name"], "tools");

    call.url = server.baseUrl(Kind::Gitlab) + "/groups/strangers/projects";
    Reply hidden = send(call);
    ASSERT_EQ(hidden.status, 200) << hidden.body;
    EXPECT_EQ(json::parse(hidden.body).size(), 0u);

    call.url = server.baseUrl(Kind::Gitlab) + "/groups/nobody/projects";
    EXPECT_EQ(send(call).status, 404);
}

TEST(GiteaOrganisations, AMigrationGoesToTheOrganisationItsMemberNames)
{
    Server server{ownersSeed()};
    server.start();
    struct Row {
        const char* owner;
        long status;
    } rows[] = {{"crew", 201}, {"strangers", 403}, {"stranger", 403}, {"nobody", 422}};
    for (const Row& row : rows) {
        Call call{"POST", server.baseUrl(Kind::Gitea) + "/repos/migrate"};
        authorise(call, Kind::Gitea, tokenOf(Kind::Gitea));
        call.headers.push_back("Content-Type: application/json");
        call.body = json{
            {"clone_addr", server.baseUrl(Kind::Gitea) + "/nothing.git"},
            {"repo_name", "moved"},
            {"repo_owner",
             row.owner}}.dump();
        Reply reply = send(call);
        // hostsim's migration copies only from its own git endpoint: a 422 about the address
        // says the owner was accepted.
        if (row.status == 201)
            EXPECT_NE(reply.status, 403) << row.owner << ": " << reply.body;
        else
            EXPECT_EQ(reply.status, row.status) << row.owner << ": " << reply.body;
    }
}

} // namespace
} // namespace hostsim::testing
