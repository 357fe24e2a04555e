#include "hostsim/rate_limits.h"

#include "hostsim/api.h"

namespace hostsim {

namespace {

long long epochSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// github's own words, as reported by its users (its documentation gives none).
const char* const kPrimaryMessage = "API rate limit exceeded for user ID 1.";
const char* const kSecondaryMessage =
    "You have exceeded a secondary rate limit. Please wait a few minutes before you try again.";

void answerGithub(httplib::Response& response, int status, const char* message)
{
    answerJson(
        response, status,
        Json{{"message", message},
             {"documentation_url", "https://docs.github.com/rest/using-the-rest-api/rate-limits-for-the-rest-api"},
             {"status", std::to_string(status)}});
}

void stampGithub(httplib::Response& response, int limit, int used, long long resetAt)
{
    response.set_header("x-ratelimit-limit", std::to_string(limit));
    response.set_header("x-ratelimit-remaining", std::to_string(std::max(limit - used, 0)));
    response.set_header("x-ratelimit-reset", std::to_string(resetAt));
    response.set_header("x-ratelimit-used", std::to_string(used));
    response.set_header("x-ratelimit-resource", "core");
}

} // namespace

std::optional<Kind> apiKind(const std::string& path)
{
    static const std::pair<const char*, Kind> prefixes[] = {{"/github", Kind::Github},
                                                            {"/gitlab/api/v4", Kind::Gitlab},
                                                            {"/gitea/api/v1", Kind::Gitea},
                                                            {"/bitbucket/2.0/repositories", Kind::Bitbucket}};
    for (const auto& [prefix, kind] : prefixes)
        if (segmentsAfter(path.substr(0, path.find('?')), prefix))
            return kind;
    return std::nullopt;
}

void answerRateLimited(Kind kind, const Fault& fault, httplib::Response& response)
{
    const int status = fault.status ? fault.status : kind == Kind::Github ? 403 : 429;
    switch (kind) {
    case Kind::Github:
        if (fault.resetIn >= 0) {
            answerGithub(response, status, kPrimaryMessage);
            stampGithub(response, 5000, 5000, epochSeconds() + fault.resetIn);
        } else {
            answerGithub(response, status, kSecondaryMessage);
        }
        break;
    case Kind::Gitlab:
        // Rack::Attack's plain text, with its RateLimit-* headers.
        response.status = status;
        response.set_content("Retry later\n", "text/plain");
        response.set_header("RateLimit-Name", "throttle_authenticated_api");
        response.set_header("RateLimit-Limit", "60");
        response.set_header("RateLimit-Observed", "61");
        response.set_header("RateLimit-Remaining", "0");
        break;
    case Kind::Gitea:
        // gitea documents no limit of its own: a proxy in front of it answers so.
        response.status = status;
        response.set_content("Too Many Requests\n", "text/plain");
        break;
    case Kind::Bitbucket:
        answerJson(
            response, status,
            Json{{"type", "error"}, {"error", {{"message", "Rate limit for this resource has been exceeded."}}}});
        break;
    }
    if (fault.retryAfter >= 0)
        response.set_header("Retry-After", std::to_string(fault.retryAfter));
}

void RateLimits::setGithubBudget(int budget, std::chrono::seconds window)
{
    const std::lock_guard lock(mutex_);
    githubBudget_ = budget;
    githubWindow_ = window;
    githubTokens_.clear();
}

void RateLimits::setRequestWindow(Kind kind, int requests, std::chrono::seconds window)
{
    const std::lock_guard lock(mutex_);
    windows_[kind] = Limit{requests, window, {}};
}

RateLimits::Window& RateLimits::current(Window& window, std::chrono::seconds length, long long now)
{
    if (now >= window.endsAt)
        window = Window{now + length.count(), 0};
    return window;
}

void RateLimits::stampBudget(const Window& window, httplib::Response& response) const
{
    stampGithub(response, githubBudget_, window.used, window.endsAt);
}

bool RateLimits::refuses(Kind kind, const httplib::Request& request, httplib::Response& response)
{
    const std::lock_guard lock(mutex_);
    const long long now = epochSeconds();
    if (kind == Kind::Github) {
        if (githubBudget_ <= 0)
            return false;
        Window& window = current(githubTokens_[request.get_header_value("Authorization")], githubWindow_, now);
        if (window.used < githubBudget_) {
            ++window.used;
            return false;
        }
        answerGithub(response, 403, kPrimaryMessage);
        stampBudget(window, response);
        return true;
    }
    const auto limit = windows_.find(kind);
    if (limit == windows_.end() || limit->second.requests <= 0)
        return false;
    Window& window = current(limit->second.window, limit->second.length, now);
    if (window.used < limit->second.requests) {
        ++window.used;
        return false;
    }
    Fault refusal{FaultType::RateLimit};
    refusal.retryAfter = int(std::max<long long>(window.endsAt - now, 1));
    answerRateLimited(kind, refusal, response);
    return true;
}

void RateLimits::announce(Kind kind, const httplib::Request& request, httplib::Response& response)
{
    const std::lock_guard lock(mutex_);
    if (kind != Kind::Github || githubBudget_ <= 0)
        return;
    const auto window = githubTokens_.find(request.get_header_value("Authorization"));
    if (window != githubTokens_.end())
        stampBudget(window->second, response);
}

} // namespace hostsim
