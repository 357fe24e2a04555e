#include "repodesk/engine/run/paced_run.h"

#include "repodesk/engine/accounts/kinds.h"

#include <cstring>

namespace repodesk {

namespace {

// How often a wait looks whether the user asked to stop.
constexpr std::chrono::milliseconds kStep{50};

bool isMutation(const char* method)
{
    for (const char* mutation : {"POST", "PUT", "PATCH", "DELETE"})
        if (std::strcmp(method, mutation) == 0)
            return true;
    return false;
}

} // namespace

PacedRun::PacedRun(RunContext& run, ServiceClients& clients, HostKind kind)
    : run_(run), clients_(clients), previousGates_{clients.IdHTTP1.gate(), clients.IdHTTP2.gate()}, kind_(kind),
      pacing_(clients.pacing)
{
    clients_.IdHTTP1.setGate(this);
    clients_.IdHTTP2.setGate(this);
}

PacedRun::~PacedRun()
{
    clients_.IdHTTP1.setGate(previousGates_[0]);
    clients_.IdHTTP2.setGate(previousGates_[1]);
}

void PacedRun::progress(int done, int total, const QString& text)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        shownDone_ = done;
        shownTotal_ = total;
        shownText_ = text;
        // A countdown on show stays until its wait is over.
        if (shownSeconds_ > 0)
            return;
    }
    run_.progress(done, total, text);
}

void PacedRun::beforeSending(const char* method)
{
    const bool paced = kind_ == HostKind::github && isMutation(method);
    for (;;) {
        const Clock::time_point now = pacing_.clock->now();
        Clock::time_point limitEnds;
        Clock::time_point until;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            limitEnds = limitEnds_;
            until = std::max(limitEnds, paced ? lastMutation_ + pacing_.mutationGap : Clock::time_point());
            if (now >= until) {
                if (paced)
                    lastMutation_ = now;
                break;
            }
        }
        pause(now, until, limitEnds);
    }
    endCountdown();
}

bool PacedRun::sendAgain(const HttpResponse& answer, int refusals)
{
    const RateLimitVerdict verdict =
        rateLimitVerdict(answer, kind_ == HostKind::github, refusals + 1, pacing_.clock->wallNow(), pacing_.rules);
    if (!verdict.sendAgain)
        return false;
    // Every request of the run waits with this one; beforeSending holds them.
    const std::lock_guard<std::mutex> lock(mutex_);
    limitEnds_ = std::max(limitEnds_, pacing_.clock->now() + verdict.wait);
    return true;
}

void PacedRun::pause(Clock::time_point now, Clock::time_point until, Clock::time_point limitEnds)
{
    if (run_.stopRequested())
        throw WaitCancelled();
    if (limitEnds > now) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limitEnds - now);
        const long long seconds = (left.count() + 999) / 1000;
        bool show = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            show = seconds != shownSeconds_;
            shownSeconds_ = seconds;
        }
        if (show)
            run_.progress(-1, -1, QStringLiteral("%1 rate limit: waiting %2 s").arg(kindName(kind_)).arg(seconds));
    }
    pacing_.clock->sleepFor(std::min(kStep, std::chrono::duration_cast<std::chrono::milliseconds>(until - now) +
                                                std::chrono::milliseconds(1)));
}

void PacedRun::endCountdown()
{
    int done = 0;
    int total = 0;
    QString text;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (shownSeconds_ == 0)
            return;
        shownSeconds_ = 0;
        done = shownDone_;
        total = shownTotal_;
        text = shownText_;
    }
    run_.progress(done, total, text);
}

} // namespace repodesk
