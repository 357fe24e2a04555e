// The services' rate limits as the simulator's switches: github's budget per token with its
// headers on every answer, a window of requests with 429 for the others, the refusals that a
// fault injects in each service's shape, and the latency switches bulk work is measured with.
#include "hostsim/server.h"
#include "http_call.h"
#include "test_seed.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace hostsim::testing {
namespace {

using std::chrono::seconds;

long long nowSeconds()
{
    return std::chrono::duration_cast<seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class Limited : public ::testing::Test {
protected:
    Server server{testSeed()};
    void SetUp() override { server.start(); }

    Reply list(Kind kind, const std::string& token)
    {
        static const char* const paths[] = {"/user/repos", "/users/lab/projects", "/user/repos", "/team"};
        Call call{"GET", server.baseUrl(kind) + paths[int(kind)]};
        authorise(call, kind, token);
        return send(call);
    }
    Reply list(Kind kind) { return list(kind, tokenOf(kind)); }
    // A creation on gitea: it shows whether a refused request was carried out.
    Reply createOnGitea(const std::string& name)
    {
        Call call{"POST", server.baseUrl(Kind::Gitea) + "/user/repos", {}, R"({"name":")" + name + "\"}"};
        authorise(call, Kind::Gitea, tokenOf(Kind::Gitea));
        return send(call);
    }
};

TEST_F(Limited, GithubBudgetIsAnnouncedOnEveryAnswerAndRefusedOnceSpent)
{
    server.setGithubBudget(2, seconds(60));
    const long long before = nowSeconds();
    const Reply first = list(Kind::Github);
    const Reply second = list(Kind::Github);
    const Reply spent = list(Kind::Github);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.header("x-ratelimit-limit"), "2");
    EXPECT_EQ(first.header("x-ratelimit-remaining"), "1");
    EXPECT_EQ(first.header("x-ratelimit-used"), "1");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.header("x-ratelimit-remaining"), "0");
    EXPECT_EQ(spent.status, 403);
    EXPECT_EQ(spent.header("x-ratelimit-remaining"), "0");
    EXPECT_NE(spent.body.find("API rate limit exceeded"), std::string::npos) << spent.body;
    const long long reset = std::stoll(spent.header("x-ratelimit-reset"));
    EXPECT_GE(reset, before + 59);
    EXPECT_LE(reset, nowSeconds() + 60);
    // Another token has a budget of its own; the other services none.
    EXPECT_EQ(list(Kind::Github, "ghp_another_token").status, 401);
    EXPECT_EQ(list(Kind::Github, "ghp_another_token").header("x-ratelimit-remaining"), "0");
    EXPECT_EQ(list(Kind::Gitea).status, 200);
    EXPECT_EQ(list(Kind::Gitea).header("x-ratelimit-remaining"), "");
}

TEST_F(Limited, GithubBudgetComesBackAtItsReset)
{
    server.setGithubBudget(1, seconds(1));
    EXPECT_EQ(list(Kind::Github).status, 200);
    const Reply spent = list(Kind::Github);
    ASSERT_EQ(spent.status, 403);
    const long long reset = std::stoll(spent.header("x-ratelimit-reset"));
    std::this_thread::sleep_until(std::chrono::system_clock::time_point(seconds(reset)));
    EXPECT_EQ(list(Kind::Github).status, 200);
}

TEST_F(Limited, RequestWindowRefusesBeyondItWithRetryAfter)
{
    server.setRequestWindow(Kind::Gitlab, 2, seconds(60));
    EXPECT_EQ(list(Kind::Gitlab).status, 200);
    EXPECT_EQ(list(Kind::Gitlab).status, 200);
    const Reply refused = list(Kind::Gitlab);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, "Retry later\n");
    const int retryAfter = std::stoi(refused.header("Retry-After"));
    EXPECT_GE(retryAfter, 59);
    EXPECT_LE(retryAfter, 60);
    EXPECT_EQ(list(Kind::Gitea).status, 200);

    server.setRequestWindow(Kind::Gitea, 1, seconds(60));
    EXPECT_EQ(createOnGitea("first").status, 201);
    EXPECT_EQ(createOnGitea("second").status, 429);
    EXPECT_FALSE(server.repository(Kind::Gitea, "octo", "second"));
}

struct RefusalCase {
    const char* name;
    Kind kind;
    int status;     // 0: the kind's own
    int retryAfter; // -1: none
    int resetIn;    // github's primary limit; -1: its secondary one
    int expectedStatus;
    std::string bodyHolds;
    std::string remaining; // x-ratelimit-remaining; empty: not sent
};

class Refusals : public Limited, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AnswerInTheServicesShapeWithoutCarryingOut)
{
    const RefusalCase& c = GetParam();
    Fault refusal{FaultType::RateLimit};
    refusal.status = c.status;
    refusal.retryAfter = c.retryAfter;
    refusal.resetIn = c.resetIn;
    refusal.times = 1;
    server.addFault(refusal);
    const long long before = nowSeconds();
    const Reply refused = list(c.kind);
    EXPECT_EQ(refused.status, c.expectedStatus);
    EXPECT_NE(refused.body.find(c.bodyHolds), std::string::npos) << refused.body;
    EXPECT_EQ(refused.header("Retry-After"), c.retryAfter < 0 ? "" : std::to_string(c.retryAfter));
    EXPECT_EQ(refused.header("x-ratelimit-remaining"), c.remaining);
    if (c.resetIn >= 0) {
        const long long reset = std::stoll(refused.header("x-ratelimit-reset"));
        EXPECT_GE(reset, before + c.resetIn);
        EXPECT_LE(reset, nowSeconds() + c.resetIn);
    }
    EXPECT_EQ(list(c.kind).status, 200); // the fault hit once
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Refusals,
    ::testing::Values(
        RefusalCase{"github_secondary_with_retry_after", Kind::Github, 0, 7, -1, 403, "secondary rate limit", ""},
        RefusalCase{"github_secondary_without_any_header", Kind::Github, 0, -1, -1, 403, "secondary rate limit", ""},
        RefusalCase{"github_secondary_as_429", Kind::Github, 429, 3, -1, 429, "secondary rate limit", ""},
        RefusalCase{"github_primary_with_its_reset", Kind::Github, 0, -1, 30, 403, "API rate limit exceeded", "0"},
        RefusalCase{"gitlab_retry_later", Kind::Gitlab, 0, 5, -1, 429, "Retry later", ""},
        RefusalCase{"gitea_behind_a_proxy", Kind::Gitea, 0, 2, -1, 429, "Too Many Requests", ""},
        RefusalCase{"bitbucket_error_object", Kind::Bitbucket, 0, 1, -1, 429,
                    R"("message":"Rate limit for this resource has been exceeded.")", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Limited, RefusalOfEveryNthRequestLeavesTheOthersAndGitAlone)
{
    Fault refusal{FaultType::RateLimit};
    refusal.every = 3;
    refusal.retryAfter = 2;
    server.addFault(refusal);
    std::vector<long> statuses;
    for (int i = 0; i < 6; ++i)
        statuses.push_back(list(Kind::Gitea).status);
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 429, 200, 200, 429}));
    // git's own addresses are no interface of the service: never refused so.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(send(Call{"GET", server.rootUrl() + "/git/gitea/octo/none.git/info/refs"}).status, 429);
}

TEST_F(Limited, GiteaMigrationTakesItsTimeAndRequestsInFlightAreCounted)
{
    server.setGiteaMigrationTime(std::chrono::milliseconds(300));
    Call migrate{"POST", server.baseUrl(Kind::Gitea) + "/repos/migrate", {}, "{}"};
    authorise(migrate, Kind::Gitea, tokenOf(Kind::Gitea));
    server.clearRequests();
    std::vector<std::thread> calls;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        calls.emplace_back([&] { send(migrate); });
    for (std::thread& call : calls)
        call.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(server.mostInFlight(), 3);
    // Listing is not slowed.
    server.clearRequests();
    list(Kind::Gitea);
    EXPECT_EQ(server.mostInFlight(), 1);
}

} // namespace
} // namespace hostsim::testing
