// Listing for each kind, page by page as its clients follow it, and its authorisation.
#include "hostsim/server.h"
#include "http_call.h"
#include "test_seed.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hostsim::testing {
namespace {

using nlohmann::json;

struct ListingCase {
    const char* name;
    Kind kind;
    const char* firstPage; // after the kind's base address, asking for 3 per page
};

const ListingCase listingCases[] = {
    {"github", Kind::Github, "/user/repos?per_page=3"},
    {"gitlab", Kind::Gitlab, "/users/lab/projects?per_page=3"},
    {"gitlab_by_user_id", Kind::Gitlab, "/users/2/projects?per_page=3"},
    {"gitea", Kind::Gitea, "/user/repos?page=1&limit=3"},
    {"bitbucket", Kind::Bitbucket, "/team?pagelen=3"},
    {"bitbucket_trailing_slash", Kind::Bitbucket, "/team/?pagelen=3"},
};

class Listing : public ::testing::TestWithParam<ListingCase> {
protected:
    Server server{testSeed()};
    void SetUp() override { server.start(); }

    Reply get(const std::string& url, const std::string& token)
    {
        Call call{"GET", url};
        authorise(call, GetParam().kind, token);
        return send(call);
    }
};

TEST_P(Listing, FollowsTheNextPagesToEveryRepository)
{
    const Kind kind = GetParam().kind;
    std::string url = server.baseUrl(kind) + GetParam().firstPage;
    std::vector<std::string> names;
    std::vector<Reply> pages;
    while (!url.empty() && pages.size() < 10) {
        Reply reply = get(url, tokenOf(kind));
        ASSERT_EQ(reply.code, CURLE_OK) << reply.error;
        ASSERT_EQ(reply.status, 200) << reply.body;
        json answer = json::parse(reply.body);
        json items = kind == Kind::Bitbucket ? answer["values"] : answer;
        for (const json& item : items)
            names.push_back(item["name"]);
        url = kind == Kind::Bitbucket ? answer.value("next", "") : nextLink(reply);
        pages.push_back(reply);
    }
    std::vector<std::string> expected = seededNames(kind);
    if (kind == Kind::Bitbucket)
        expected.insert(expected.end(), {"short29", "long30"});
    EXPECT_EQ(names, expected);
    ASSERT_EQ(pages.size(), 3u);

    const Reply& first = pages.front();
    const Reply& last = pages.back();
    switch (kind) {
    case Kind::Github:
        EXPECT_NE(first.header("Link").find("page=3>; rel=\"last\""), std::string::npos) << first.header("Link");
        EXPECT_EQ(last.header("Link").find("rel=\"next\""), std::string::npos);
        break;
    case Kind::Gitlab:
        EXPECT_EQ(first.header("X-Total"), "7");
        EXPECT_EQ(first.header("X-Total-Pages"), "3");
        EXPECT_EQ(first.header("X-Page"), "1");
        EXPECT_EQ(first.header("X-Per-Page"), "3");
        EXPECT_EQ(first.header("X-Next-Page"), "2");
        EXPECT_EQ(last.header("X-Next-Page"), "");
        EXPECT_EQ(last.header("X-Page"), "3");
        break;
    case Kind::Gitea:
        EXPECT_EQ(first.header("X-Total-Count"), "7");
        EXPECT_NE(first.header("Link").find("limit=3"), std::string::npos);
        break;
    case Kind::Bitbucket: {
        json page1 = json::parse(first.body);
        EXPECT_EQ(page1["size"], 9);
        EXPECT_EQ(page1["pagelen"], 3);
        EXPECT_EQ(page1["page"], 1);
        EXPECT_EQ(json::parse(last.body)["page"], 3);
        EXPECT_FALSE(json::parse(last.body).contains("next"));
        break;
    }
    }
}

TEST_P(Listing, RefusesAWrongToken)
{
    const Kind kind = GetParam().kind;
    Reply reply = get(server.baseUrl(kind) + GetParam().firstPage, "wrong-token");
    EXPECT_EQ(reply.status, 401);
    json answer = json::parse(reply.body, nullptr, false);
    switch (kind) {
    case Kind::Github:
        EXPECT_EQ(answer["message"], "Bad credentials");
        EXPECT_EQ(answer["documentation_url"], "https://docs.github.com/rest");
        break;
    case Kind::Gitlab:
        EXPECT_EQ(answer, json::parse(R"({"message":"401 Unauthorized"})"));
        break;
    case Kind::Gitea:
        EXPECT_EQ(answer["message"], "token is required");
        break;
    case Kind::Bitbucket:
        EXPECT_EQ(answer["type"], "error");
        EXPECT_EQ(reply.header("WWW-Authenticate").rfind("Basic ", 0), 0u);
        break;
    }
}

TEST_P(Listing, AnswersRepositoriesInTheServicesShape)
{
    const Kind kind = GetParam().kind;
    Reply reply = get(server.baseUrl(kind) + GetParam().firstPage, tokenOf(kind));
    json answer = json::parse(reply.body);
    const json& empty = kind == Kind::Bitbucket ? answer["values"][1] : answer[1];  // "beta"
    const json& hidden = kind == Kind::Bitbucket ? answer["values"][2] : answer[2]; // "gamma"
    const std::string clone = server.rootUrl() + "/git/" + kindWord(kind) + "/" + ownerOf(kind) + "/beta.git";
    switch (kind) {
    case Kind::Github:
        EXPECT_TRUE(empty.contains("blobs_url"));
        EXPECT_EQ(empty["size"], 0);
        EXPECT_GT(answer[0]["size"].get<int>(), 0);
        EXPECT_TRUE(empty["description"].is_null());
        EXPECT_EQ(empty["clone_url"], clone);
        EXPECT_EQ(hidden["visibility"], "private");
        EXPECT_EQ(hidden["private"], true);
        break;
    case Kind::Gitlab:
        EXPECT_EQ(empty["empty_repo"], true);
        EXPECT_EQ(answer[0]["empty_repo"], false);
        EXPECT_TRUE(empty["description"].is_null());
        EXPECT_EQ(empty["http_url_to_repo"], clone);
        EXPECT_EQ(hidden["visibility"], "private");
        break;
    case Kind::Gitea:
        EXPECT_EQ(empty["empty"], true);
        EXPECT_EQ(answer[0]["empty"], false);
        EXPECT_EQ(empty["description"], "");
        EXPECT_EQ(empty["clone_url"], clone);
        EXPECT_EQ(hidden["private"], true);
        EXPECT_FALSE(empty.contains("blobs_url"));
        break;
    case Kind::Bitbucket:
        EXPECT_EQ(empty["scm"], "git");
        EXPECT_EQ(empty["links"]["clone"][0]["href"], clone);
        EXPECT_EQ(empty["links"]["clone"][0]["name"], "https");
        EXPECT_EQ(empty["links"]["clone"][1]["name"], "ssh");
        EXPECT_EQ(hidden["is_private"], true);
        EXPECT_TRUE(empty.contains("created_on"));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Listing, ::testing::ValuesIn(listingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListingDetails, GitlabPathsComeFromNamesAndOthersSeeOnlyPublicProjects)
{
    Server server(testSeed());
    server.start();
    Reply reply = send(Call{"GET", server.baseUrl(Kind::Gitlab) + "/users/lab/projects?per_page=100"});
    ASSERT_EQ(reply.status, 200);
    json answer = json::parse(reply.body);
    ASSERT_EQ(answer.size(), 6u); // "gamma" is private
    EXPECT_EQ(answer[5]["name"], "Big Project");
    EXPECT_EQ(answer[5]["path"], "big-project");
}

TEST(ListingDetails, GithubAcceptsEitherSchemeInAnyCase)
{
    Server server(testSeed());
    server.start();
    for (const char* scheme : {"bearer", "Bearer", "token", "TOKEN"}) {
        Reply reply = send(Call{"GET",
                                server.baseUrl(Kind::Github) + "/user/repos",
                                {std::string("Authorization: ") + scheme + " " + tokenOf(Kind::Github)}});
        EXPECT_EQ(reply.status, 200) << scheme;
    }
    EXPECT_EQ(send(Call{"GET", server.baseUrl(Kind::Github) + "/user/repos"}).status, 401);
}

TEST(ListingDetails, GiteaRefusesATokenInTheQuery)
{
    Server server(testSeed());
    server.start();
    Reply reply = send(Call{"GET", server.baseUrl(Kind::Gitea) + "/user/repos?access_token=" + tokenOf(Kind::Gitea)});
    EXPECT_EQ(reply.status, 401);
}

// Default and largest page sizes, with more repositories than the largest page.
struct PageSizeCase {
    const char* name;
    Kind kind;
    const char* path;
    int expected;
};

const PageSizeCase pageSizeCases[] = {
    {"github_default", Kind::Github, "/user/repos", 30},
    {"github_capped", Kind::Github, "/user/repos?per_page=500", 100},
    {"gitlab_default", Kind::Gitlab, "/users/lab/projects", 20},
    {"gitlab_capped", Kind::Gitlab, "/users/lab/projects?per_page=500", 100},
    {"gitea_default", Kind::Gitea, "/user/repos", 30},
    {"gitea_capped", Kind::Gitea, "/user/repos?limit=500", 50},
    {"bitbucket_default", Kind::Bitbucket, "/team", 10},
    {"bitbucket_capped", Kind::Bitbucket, "/team?pagelen=500", 100},
};

class PageSize : public ::testing::TestWithParam<PageSizeCase> {};

TEST_P(PageSize, FollowsTheService)
{
    Seed seed = testSeed();
    for (SeedAccount& account : seed.accounts)
        for (int i = 0; i < 150; ++i)
            account.repositories.push_back(SeedRepository{"extra-" + std::to_string(i)});
    Server server(seed);
    server.start();
    Call call{"GET", server.baseUrl(GetParam().kind) + GetParam().path};
    authorise(call, GetParam().kind, tokenOf(GetParam().kind));
    json answer = json::parse(send(call).body);
    const json& items = GetParam().kind == Kind::Bitbucket ? answer["values"] : answer;
    EXPECT_EQ(static_cast<int>(items.size()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PageSize, ::testing::ValuesIn(pageSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace hostsim::testing
