#pragma once
// The services' rate limits, as switches of the server: github's primary limit (a budget of
// requests per token and window, announced by x-ratelimit-* headers on every answer, 403 once
// spent), a window of N requests for gitlab, gitea and bitbucket (429 with Retry-After beyond
// it), and the refusals that faults inject (github's secondary limit, with or without
// retry-after, the others' 429).
#include "hostsim/server.h"

#include <chrono>
#include <httplib.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace hostsim {

// The service whose interface a request path is below; none for the git addresses.
std::optional<Kind> apiKind(const std::string& path);

// The kind's rate-limit refusal as a fault asks for it (status, retryAfter, resetIn).
void answerRateLimited(Kind kind, const Fault& fault, httplib::Response& response);

class RateLimits {
public:
    // budget 0: no primary limit.
    void setGithubBudget(int budget, std::chrono::seconds window);
    // requests 0: no limit for that kind.
    void setRequestWindow(Kind kind, int requests, std::chrono::seconds window);

    // Before the request is carried out: true when the limit refuses it (response holds the answer).
    bool refuses(Kind kind, const httplib::Request& request, httplib::Response& response);
    // After it was carried out: github's budget headers on the answer.
    void announce(Kind kind, const httplib::Request& request, httplib::Response& response);

private:
    struct Window {
        long long endsAt = 0; // epoch seconds
        int used = 0;
    };
    // The window that holds now, a new one once the last has ended.
    static Window& current(Window& window, std::chrono::seconds length, long long now);
    void stampBudget(const Window& window, httplib::Response& response) const;

    std::mutex mutex_;
    int githubBudget_ = 0;
    std::chrono::seconds githubWindow_{3600};
    std::map<std::string, Window> githubTokens_;
    struct Limit {
        int requests = 0;
        std::chrono::seconds length{60};
        Window window;
    };
    std::map<Kind, Limit> windows_;
};

} // namespace hostsim
