#pragma once
// What the listing benchmarks measure of their own process: wall time, processor time, peak
// memory, and the median of runs.
#include <chrono>
#include <vector>

namespace bench {

double secondsSince(std::chrono::steady_clock::time_point start);
// Processor time of the whole process (every thread, the simulator's too), user and system.
double processorSeconds();
double peakMegabytes();
double median(std::vector<double> values);

} // namespace bench
