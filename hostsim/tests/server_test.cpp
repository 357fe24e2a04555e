// The server's own machinery: recorded requests, injected faults, TLS and seed files.
#include "hostsim/server.h"
#include "http_call.h"
#include "test_seed.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hostsim::testing {
namespace {

using nlohmann::json;

class Running : public ::testing::Test {
protected:
    Server server{testSeed()};
    void SetUp() override { server.start(); }

    // Page `page` of octo's github repositories, 3 per page.
    Reply page(int page)
    {
        Call call{"GET", server.baseUrl(Kind::Github) + "/user/repos?per_page=3&page=" + std::to_string(page)};
        authorise(call, Kind::Github, tokenOf(Kind::Github));
        return send(call);
    }
};

TEST_F(Running, RecordsEveryRequestAsSent)
{
    send(Call{"POST",
              server.baseUrl(Kind::Gitlab) + "/projects?x=a%20b",
              {"PRIVATE-TOKEN: secret", "Content-Type: application/json"},
              R"({"name":"n"})"});
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/gitlab/api/v4/projects?x=a%20b");
    EXPECT_EQ(requests[0].header("private-token"), "secret");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_EQ(requests[0].header("REMOTE_ADDR"), "");
    EXPECT_EQ(requests[0].body, R"({"name":"n"})");
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Running, PicksTheRequestsOfOneMethodInTheOrderReceived)
{
    page(1);
    send(Call{"POST", server.baseUrl(Kind::Gitlab) + "/projects", {"PRIVATE-TOKEN: secret"}, R"({"name":"n"})"});
    page(2);
    const auto gets = server.requests("GET");
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].target, "/github/user/repos?per_page=3&page=1");
    EXPECT_EQ(gets[1].target, "/github/user/repos?per_page=3&page=2");
    const auto posts = server.requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/gitlab/api/v4/projects");
    EXPECT_TRUE(server.requests("PUT").empty());
}

struct FaultCase {
    const char* name;
    Fault fault;
    // What pages 1, 2 and 3 come back as: 'o' whole, '5' status 500, 'c' cut, 'm' malformed.
    const char* outcomes;
};

const FaultCase faultCases[] = {
    {"status500_on_every_match", {FaultType::Status500, "page=", 0, -1}, "555"},
    {"status500_on_page_2_only", {FaultType::Status500, "page=2"}, "o5o"},
    {"cut_after_one_match", {FaultType::Cut, "/user/repos", 1, 1}, "oco"},
    {"cut_from_the_second_match_on", {FaultType::Cut, "/user/repos", 1}, "occ"},
    {"malformed_after_two_matches", {FaultType::MalformedJson, "", 2}, "oom"},
    {"unmatched_text", {FaultType::Cut, "/gitea/"}, "ooo"},
};

class Faults : public Running, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, HitTheMatchingRequestsOnly)
{
    server.addFault(GetParam().fault);
    for (int i = 0; i < 3; ++i) {
        Reply reply = page(i + 1);
        switch (GetParam().outcomes[i]) {
        case 'o':
            EXPECT_EQ(reply.code, CURLE_OK) << "page " << i + 1;
            EXPECT_EQ(reply.status, 200);
            EXPECT_FALSE(json::parse(reply.body, nullptr, false).is_discarded());
            break;
        case '5':
            EXPECT_EQ(reply.status, 500) << "page " << i + 1;
            EXPECT_EQ(json::parse(reply.body)["message"], "Internal Server Error");
            break;
        case 'c':
            EXPECT_NE(reply.code, CURLE_OK) << "page " << i + 1;
            break;
        case 'm':
            EXPECT_EQ(reply.status, 200) << "page " << i + 1;
            EXPECT_TRUE(json::parse(reply.body, nullptr, false).is_discarded()) << reply.body;
            break;
        }
    }
    server.clearFaults();
    EXPECT_EQ(page(1).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Faults, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Running, DelayHoldsTheAnswerBack)
{
    Fault delay{FaultType::Delay, "page=2"};
    delay.delayMs = 300;
    server.addFault(delay);
    const auto start = std::chrono::steady_clock::now();
    Reply reply = page(2);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.status, 200);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST_F(Running, A500IsNotCarriedOutButACutAnswerIs)
{
    server.addFault(Fault{FaultType::Status500, "/user/repos", 0, 1});
    server.addFault(Fault{FaultType::Cut, "/user/repos", 1, 1});
    for (const char* name : {"first", "second"}) {
        Call call{"POST", server.baseUrl(Kind::Gitea) + "/user/repos", {}, std::string(R"({"name":")") + name + "\"}"};
        authorise(call, Kind::Gitea, tokenOf(Kind::Gitea));
        send(call);
    }
    EXPECT_FALSE(server.repository(Kind::Gitea, "octo", "first"));
    EXPECT_TRUE(server.repository(Kind::Gitea, "octo", "second"));
}

// ---- Hostile answers ----

// The names of a github page, in order.
std::vector<std::string> namesOf(const Reply& reply)
{
    std::vector<std::string> names;
    for (const json& repository : json::parse(reply.body))
        names.push_back(repository["name"]);
    return names;
}

// The Link header announcing github page n, as the server builds its address.
std::string nextPageLink(const Server& server, int n)
{
    return "<" + server.baseUrl(Kind::Github) + "/user/repos?page=" + std::to_string(n) + "&per_page=3>; rel=\"next\"";
}

TEST_F(Running, RedirectNamesItsTargetWithoutCarryingTheRequestOut)
{
    Fault redirect{FaultType::Redirect, "/user/repos"};
    redirect.status = 307;
    redirect.location = "https://127.0.0.1:9/elsewhere";
    server.addFault(redirect);
    Call call{"POST", server.baseUrl(Kind::Gitea) + "/user/repos", {}, R"({"name":"moved"})"};
    authorise(call, Kind::Gitea, tokenOf(Kind::Gitea));
    const Reply reply = send(call);
    EXPECT_EQ(reply.status, 307);
    EXPECT_EQ(reply.header("Location"), "https://127.0.0.1:9/elsewhere");
    EXPECT_FALSE(server.repository(Kind::Gitea, "octo", "moved"));
}

TEST_F(Running, SelfLinkingPageNamesItselfAsTheNextOne)
{
    server.addFault(Fault{FaultType::SelfLinkingNextPage, ""});
    EXPECT_EQ(page(2).header("Link"),
              "<" + server.baseUrl(Kind::Github) + "/user/repos?per_page=3&page=2>; rel=\"next\"");

    Call call{"GET", server.baseUrl(Kind::Bitbucket) + "/team/?pagelen=3"};
    call.user = bitbucketEmail;
    call.password = tokenOf(Kind::Bitbucket);
    const Reply reply = send(call);
    EXPECT_EQ(json::parse(reply.body)["next"], server.baseUrl(Kind::Bitbucket) + "/team/?pagelen=3");
}

TEST_F(Running, RepeatedAndEndlessPagesAnswerPage1AndAnnounceTheNext)
{
    const std::vector<std::string> first = namesOf(page(1));
    server.addFault(Fault{FaultType::RepeatedPage, "page=5"});
    const Reply repeated = page(5);
    EXPECT_EQ(namesOf(repeated), first);
    EXPECT_EQ(repeated.header("Link"), nextPageLink(server, 6));

    server.clearFaults();
    server.addFault(Fault{FaultType::EndlessPages, "page=9"});
    const Reply endless = page(9);
    EXPECT_EQ(namesOf(endless), (std::vector<std::string>{first[0] + "-p9", first[1] + "-p9", first[2] + "-p9"}));
    EXPECT_EQ(endless.header("Link"), nextPageLink(server, 10));
}

TEST_F(Running, HugeBodyIsSentInChunksToTheByte)
{
    Fault huge{FaultType::HugeBody, "page=1"};
    huge.bytes = 300000;
    server.addFault(huge);
    const Reply reply = page(1);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), 300000u);
    EXPECT_EQ(reply.body.rfind(R"([{"name":"huge","description":"xxx)", 0), 0u);
    EXPECT_EQ(reply.header("Content-Length"), "");
}

TEST_F(Running, DripSendsTheWholeAnswerSlowly)
{
    Call call{"GET", server.baseUrl(Kind::Gitea) + "/no/such/route"};
    authorise(call, Kind::Gitea, tokenOf(Kind::Gitea));
    const std::string whole = send(call).body;
    Fault drip{FaultType::Drip, "/no/such/route"};
    drip.delayMs = 5;
    server.addFault(drip);
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = send(call);
    EXPECT_EQ(reply.body, whole);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5) * whole.size());
}

TEST_F(Running, DeepNestingReplacesTheFirstDescription)
{
    Fault deep{FaultType::DeepNesting, "page=1"};
    deep.depth = 3000;
    server.addFault(deep);
    const Reply reply = page(1);
    const std::string nested = std::string(3000, '[') + std::string(3000, ']');
    EXPECT_NE(reply.body.find("\"description\":" + nested + ","), std::string::npos);
    EXPECT_EQ(reply.body.find(std::string(3001, '[')), std::string::npos);
}

TEST(Tls, VerifiesWithTheThrowAwayCaOnly)
{
    const std::string caDir = (std::filesystem::temp_directory_path() / "hostsim-tls-test").string();
    Server server(testSeed(), ServerOptions{true, caDir});
    server.start();
    EXPECT_EQ(server.caFile(), caDir + "/hostsim-ca.pem");
    EXPECT_EQ(server.baseUrl(Kind::Gitea).rfind("https://127.0.0.1:", 0), 0u);

    for (const std::string host : {"127.0.0.1", "localhost"}) {
        Call call{"GET", "https://" + host + ":" + std::to_string(server.port()) + "/gitea/api/v1/user/repos"};
        authorise(call, Kind::Gitea, tokenOf(Kind::Gitea));
        call.caFile = server.caFile();
        Reply reply = send(call);
        EXPECT_EQ(reply.code, CURLE_OK) << host << ": " << reply.error;
        EXPECT_EQ(reply.status, 200);
    }
    server.clearRequests();
    Reply unverified = send(Call{"GET", server.baseUrl(Kind::Gitea) + "/user/repos"});
    EXPECT_EQ(unverified.code, CURLE_PEER_FAILED_VERIFICATION) << unverified.error;
    EXPECT_TRUE(server.requests().empty());
    std::filesystem::remove_all(caDir);
}

TEST(Tls, MakesATemporaryCaDirectoryThatGoesWithTheServer)
{
    std::string caFile;
    {
        Server server(testSeed(), ServerOptions{true});
        server.start();
        caFile = server.caFile();
        EXPECT_TRUE(std::filesystem::exists(caFile));
    }
    EXPECT_FALSE(std::filesystem::exists(caFile));
}

TEST(SeedFile, ReadsAccountsAndRepositories)
{
    Seed seed = Seed::fromJson(R"({"accounts": [
        {"kind": "bitbucket", "login": "dev", "token": "t", "email": "d@example.com", "repositories": [
            {"name": "a", "description": null, "private": true, "empty": true, "created": "2020-02-03T04:05:06Z",
             "commits_answer": "{}"}]},
        {"kind": "gitea", "login": "g", "token": "u"}]})");
    ASSERT_EQ(seed.accounts.size(), 2u);
    const SeedAccount& bitbucket = seed.accounts[0];
    EXPECT_EQ(bitbucket.kind, Kind::Bitbucket);
    EXPECT_EQ(bitbucket.workspace, "dev");
    EXPECT_EQ(bitbucket.email, "d@example.com");
    ASSERT_EQ(bitbucket.repositories.size(), 1u);
    const SeedRepository& repo = bitbucket.repositories[0];
    EXPECT_FALSE(repo.description);
    EXPECT_TRUE(repo.isPrivate);
    EXPECT_TRUE(repo.empty);
    EXPECT_EQ(repo.createdAt, "2020-02-03T04:05:06Z");
    EXPECT_EQ(repo.commitsAnswer, "{}");
}

TEST(SeedFile, ReadsOrganisationsOwnersAndPullRequests)
{
    Seed seed = Seed::fromJson(R"({"accounts": [{"kind": "github", "login": "octo", "token": "t", "orgs": ["acme"],
        "repositories": [{"name": "a", "owner": "acme", "pull_request": true}, {"name": "b"}]}]})");
    const SeedAccount& github = seed.accounts.at(0);
    EXPECT_EQ(github.orgs, std::vector<std::string>{"acme"});
    EXPECT_EQ(github.repositories.at(0).owner, "acme");
    EXPECT_TRUE(github.repositories.at(0).pullRequest);
    EXPECT_EQ(github.repositories.at(1).owner, "");
    EXPECT_FALSE(github.repositories.at(1).pullRequest);
}

struct BadSeed {
    const char* name;
    const char* text;
    const char* message;
};

const BadSeed badSeeds[] = {
    {"not_json", "{", "not valid JSON"},
    {"no_accounts", "{}", "\"accounts\""},
    {"unknown_kind", R"({"accounts":[{"kind":"svn","login":"a","token":"t"}]})", "unknown kind \"svn\""},
    {"no_token", R"({"accounts":[{"kind":"github","login":"a"}]})", "\"token\" is missing"},
    {"bitbucket_without_email", R"({"accounts":[{"kind":"bitbucket","login":"a","token":"t"}]})", "\"email\""},
    {"nameless_repository", R"({"accounts":[{"kind":"gitea","login":"a","token":"t","repositories":[{}]}]})",
     "repository 1: \"name\" is missing"},
    {"orgs_not_a_list", R"({"accounts":[{"kind":"github","login":"a","token":"t","orgs":"acme"}]})",
     "\"orgs\" must be an array"},
    {"nameless_org", R"({"accounts":[{"kind":"github","login":"a","token":"t","orgs":[""]}]})",
     "every one of \"orgs\" must be a name"},
};

class SeedErrors : public ::testing::TestWithParam<BadSeed> {};

TEST_P(SeedErrors, NameWhatIsWrong)
{
    try {
        Seed::fromJson(GetParam().text);
        FAIL() << "accepted";
    } catch (const SeedError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeedErrors, ::testing::ValuesIn(badSeeds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace hostsim::testing
