#pragma once
// When an answer is a service's rate limit, and how long to wait before the same request is
// sent again. github answers its limits with 403 or 429; the others with 429.
#include "repodesk/engine/http/http_client.h"

#include <chrono>

namespace repodesk {

struct RateLimitRules {
    // The wait after an answer that names none, doubled at each further refusal of the request.
    std::chrono::milliseconds firstWait = std::chrono::seconds(60);
    // Refusals of one request: the last one's answer stands, as any refusal does.
    int refusals = 6;
    // A longer wait is not waited for: the answer stands. github's hour resets within an hour.
    std::chrono::milliseconds longestWait = std::chrono::minutes(65);
};

struct RateLimitVerdict {
    bool limited = false;   // the answer refuses the request for a rate limit
    bool sendAgain = false; // wait, then send the same request again
    std::chrono::milliseconds wait{0};
};

// refusal: this answer's place among the rate-limit refusals of one request, from 1.
// githubRules: a 403 can be a rate limit too (x-ratelimit-remaining 0, or a body naming a
// secondary rate limit). now: the wall clock, against which x-ratelimit-reset counts.
RateLimitVerdict rateLimitVerdict(const HttpResponse& answer, bool githubRules, int refusal,
                                  std::chrono::system_clock::time_point now, const RateLimitRules& rules = {});

} // namespace repodesk
