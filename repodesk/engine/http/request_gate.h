#pragma once
// What a run asks of every request its HTTP clients send: it may hold a request back (the
// pacing of a service's mutations, a rate limit's wait), and after a rate-limit answer wait
// and have the same request sent again. The run's layer implements it (PacedRun).
#include "repodesk/engine/http/rate_limit_rules.h"

#include <chrono>
#include <memory>
#include <stdexcept>

namespace repodesk {

struct HttpResponse;

// A wait that the user's stop ended: the request was not sent (again). Not a transport
// failure: the operation counts the request as not done.
class WaitCancelled : public std::runtime_error {
public:
    WaitCancelled() : std::runtime_error("the wait was cancelled") {}
};

class RequestGate {
public:
    virtual ~RequestGate() = default;
    // Before the request goes out (method "GET", "POST", ...): returns when it may. Raises
    // WaitCancelled when a stop ends the wait.
    virtual void beforeSending(const char* method) = 0;
    // After its answer; refusals: how often the service refused this request before. True
    // when the same request is to go out again, after the wait this made.
    virtual bool sendAgain(const HttpResponse& answer, int refusals) = 0;
};

// The time waits are measured on: the machine's own. Tests let it run faster.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
    virtual std::chrono::system_clock::time_point wallNow() const { return std::chrono::system_clock::now(); }
    virtual void sleepFor(std::chrono::milliseconds duration) const;
};

// How a run paces its requests and waits for rate limits.
struct RequestPacing {
    RateLimitRules rules;
    // github: at least this long between the mutations (POST, PUT, PATCH, DELETE) of one run.
    std::chrono::milliseconds mutationGap = std::chrono::seconds(1);
    std::shared_ptr<const WaitClock> clock = std::make_shared<WaitClock>();
};

} // namespace repodesk
