/*
 * Each helper reads a clock or the process's own resource usage, and a benchmark takes differences
 * between readings and reduces its runs to one figure.
 */
#include "bench/listing/measures.h"

#include <algorithm>
#include <sys/resource.h>

namespace bench {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value; three runs give index 1, the middle one.
    return values[values.size() / 2];
}

} // namespace bench
