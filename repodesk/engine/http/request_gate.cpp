#include "repodesk/engine/http/request_gate.h"

#include <thread>

namespace repodesk {

void WaitClock::sleepFor(std::chrono::milliseconds duration) const
{
    std::this_thread::sleep_for(duration);
}

} // namespace repodesk
