#pragma once
// Waits of tests made short: a clock that runs `speed` times faster than the machine's, so a
// rate limit's minute passes in a fraction of a second while every rule still counts it as
// a minute. The wall clock stays the machine's: a server's reset time is a moment of it.
#include "repodesk/engine/http/request_gate.h"

#include <thread>

namespace repodesk::testing {

class FastClock : public WaitClock {
public:
    explicit FastClock(int speed) : speed_(speed) {}

    std::chrono::steady_clock::time_point now() const override
    {
        return origin_ + (std::chrono::steady_clock::now() - origin_) * speed_;
    }
    void sleepFor(std::chrono::milliseconds duration) const override
    {
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(duration) / speed_);
    }
    int speed() const { return speed_; }

private:
    const int speed_;
    const std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

// The pacing of runs with every wait `speed` times shorter.
inline RequestPacing fastPacing(int speed)
{
    RequestPacing pacing;
    pacing.clock = std::make_shared<FastClock>(speed);
    return pacing;
}

} // namespace repodesk::testing
