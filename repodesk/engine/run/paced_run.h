#pragma once
// A run whose requests on one set of clients wait out the service's rate limits and, for
// github, keep its mutations a second apart. While it lives it is the clients' gate: an
// answer that is a rate limit (rateLimitVerdict) holds every request of the run until the
// wait is over, the status says "<kind> rate limit: waiting <seconds> s", and the same
// request goes out again; a stop ends the wait at once (WaitCancelled). Everything else is
// the run it wraps, whose progress it shows again after a wait.
#include "repodesk/engine/run/run_context.h"
#include "repodesk/engine/services/service.h"

#include <chrono>
#include <mutex>

namespace repodesk {

class PacedRun : public RunContext, private RequestGate {
public:
    // kind: the service the clients' requests go to.
    PacedRun(RunContext& run, ServiceClients& clients, HostKind kind);
    // The clients get back the gates they had.
    ~PacedRun() override;
    PacedRun(const PacedRun&) = delete;
    PacedRun& operator=(const PacedRun&) = delete;

    bool stopRequested() const override { return run_.stopRequested(); }
    void toWindow(std::function<void()> show) override { run_.toWindow(std::move(show)); }
    void askWindow(std::function<void()> show) override { run_.askWindow(std::move(show)); }
    void progress(int done, int total, const QString& text) override;
    gitrun::RunStop* gitStop() override { return run_.gitStop(); }

private:
    using Clock = std::chrono::steady_clock;

    void beforeSending(const char* method) override;
    bool sendAgain(const HttpResponse& answer, int refusals) override;
    // One step of a wait until until; the countdown while a rate limit holds the requests.
    void pause(Clock::time_point now, Clock::time_point until, Clock::time_point limitEnds);
    void endCountdown();

    RunContext& run_;
    ServiceClients& clients_;
    RequestGate* previousGates_[2];
    const HostKind kind_;
    const RequestPacing pacing_;

    std::mutex mutex_;                 // guards everything below: the run's requests go from several threads
    Clock::time_point limitEnds_{};    // no request goes out before
    Clock::time_point lastMutation_{}; // github's last POST, PUT, PATCH or DELETE
    long long shownSeconds_ = 0;       // the countdown on show; 0: none
    int shownDone_ = 0;                // the run's own progress, shown again after a wait
    int shownTotal_ = -1;
    QString shownText_;
};

} // namespace repodesk
