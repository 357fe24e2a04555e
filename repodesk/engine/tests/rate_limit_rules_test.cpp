// When an answer is a rate limit and how long to wait: one row per kind of answer.
#include "repodesk/engine/http/rate_limit_rules.h"

#include <gtest/gtest.h>

namespace repodesk {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const auto kNow = std::chrono::system_clock::time_point(seconds(1'700'000'000));

struct RuleCase {
    const char* name;
    int status;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool github;
    int refusal;
    bool limited;
    bool sendAgain;
    milliseconds wait;
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, SayWhetherToWaitAndHowLong)
{
    const RuleCase& c = GetParam();
    HttpResponse answer;
    answer.status = c.status;
    answer.headers = c.headers;
    answer.body = c.body;
    const RateLimitVerdict verdict = rateLimitVerdict(answer, c.github, c.refusal, kNow);
    EXPECT_EQ(verdict.limited, c.limited);
    EXPECT_EQ(verdict.sendAgain, c.sendAgain);
    if (c.limited)
        EXPECT_EQ(verdict.wait.count(), c.wait.count());
}

const QByteArray kSecondary =
    R"({"message":"You have exceeded a secondary rate limit. Please wait a few minutes before you try again."})";
const QByteArray kReset = QByteArray::number(1'700'000'100);

INSTANTIATE_TEST_SUITE_P(
    Answers, Rules,
    ::testing::Values(
        RuleCase{"success", 200, {}, "[]", true, 1, false, false, {}},
        RuleCase{
            "too_many_requests_with_retry_after", 429, {{"Retry-After", "42"}}, "", false, 1, true, true, seconds(42)},
        RuleCase{"retry_after_as_a_date",
                 429,
                 {{"retry-after", "Tue, 14 Nov 2023 22:13:50 GMT"}},
                 "",
                 false,
                 1,
                 true,
                 true,
                 seconds(30)},
        RuleCase{"retry_after_zero", 429, {{"Retry-After", "0"}}, "", false, 1, true, true, seconds(0)},
        RuleCase{"no_time_named_waits_a_minute", 429, {}, "Retry later\n", false, 1, true, true, seconds(60)},
        RuleCase{"second_refusal_doubles", 429, {}, "", false, 2, true, true, seconds(120)},
        RuleCase{"fifth_refusal", 429, {}, "", false, 5, true, true, seconds(960)},
        RuleCase{"sixth_refusal_stands", 429, {{"Retry-After", "1"}}, "", false, 6, true, false, seconds(1)},
        RuleCase{
            "retry_after_that_is_no_number", 429, {{"Retry-After", "soon"}}, "", false, 1, true, true, seconds(60)},
        RuleCase{"retry_after_beyond_an_hour_is_not_waited_for",
                 429,
                 {{"Retry-After", "7200"}},
                 "",
                 false,
                 1,
                 true,
                 false,
                 seconds(7200)},
        RuleCase{"github_primary_waits_past_its_reset",
                 403,
                 {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", kReset}},
                 R"({"message":"API rate limit exceeded for user ID 1."})",
                 true,
                 1,
                 true,
                 true,
                 seconds(101)},
        RuleCase{"github_primary_reset_already_past",
                 429,
                 {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "1699999990"}},
                 "",
                 true,
                 1,
                 true,
                 true,
                 seconds(1)},
        RuleCase{"github_secondary_with_retry_after",
                 403,
                 {{"retry-after", "7"}, {"x-ratelimit-remaining", "4990"}},
                 kSecondary,
                 true,
                 1,
                 true,
                 true,
                 seconds(7)},
        RuleCase{"github_secondary_without_any_header", 403, {}, kSecondary, true, 1, true, true, seconds(60)},
        RuleCase{"github_reset_means_nothing_while_requests_remain",
                 429,
                 {{"x-ratelimit-remaining", "4999"}, {"x-ratelimit-reset", kReset}},
                 "",
                 true,
                 1,
                 true,
                 true,
                 seconds(60)},
        RuleCase{"github_403_for_a_missing_right",
                 403,
                 {{"x-ratelimit-remaining", "4999"}},
                 R"({"message":"Must have admin rights to Repository."})",
                 true,
                 1,
                 false,
                 false,
                 {}},
        RuleCase{"a_403_elsewhere_is_no_rate_limit",
                 403,
                 {{"x-ratelimit-remaining", "0"}},
                 kSecondary,
                 false,
                 1,
                 false,
                 false,
                 {}},
        RuleCase{"another_service_announcing_a_reset",
                 429,
                 {{"X-RateLimit-Remaining", "0"}, {"X-RateLimit-Reset", kReset}},
                 "",
                 false,
                 1,
                 true,
                 true,
                 seconds(101)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RulesSettings, TheFirstWaitAndTheRefusalsAreSettings)
{
    HttpResponse answer;
    answer.status = 429;
    RateLimitRules rules;
    rules.firstWait = milliseconds(10);
    rules.refusals = 2;
    EXPECT_EQ(rateLimitVerdict(answer, false, 1, kNow, rules).wait, milliseconds(10));
    EXPECT_TRUE(rateLimitVerdict(answer, false, 1, kNow, rules).sendAgain);
    EXPECT_FALSE(rateLimitVerdict(answer, false, 2, kNow, rules).sendAgain);
}

} // namespace
} // namespace repodesk
