#pragma once
// What the listing benchmarks share: the benchmark account, one listing through the real
// window watched by a timer probe on the window's thread, the process's processor time and
// peak memory, medians.
#include "hostsim/server.h"
#include "repodesk/window/Unit1.h"

#include <QAbstractItemModel>
#include <QPushButton>

#include <chrono>
#include <vector>

namespace bench {

// An account of that many repositories, named out of name order.
hostsim::SeedAccount account(hostsim::Kind kind, int repositories);
QString baseUrl(const hostsim::Server& server, hostsim::Kind kind);

struct Listing {
    double seconds = 0;      // click to runFinished
    double firstRow = -1;    // click to the first row in the table, as the probe saw it
    double longestStall = 0; // the longest gap between two ticks of the probe
};

Listing listThroughWindow(repodesk::TForm1& form, QPushButton* list, const QAbstractItemModel* table);

// Processor time of the whole process (every thread, the simulator's too), user and system.
double processorSeconds();
double peakMegabytes();
double secondsSince(std::chrono::steady_clock::time_point start);
double median(std::vector<double> values);

} // namespace bench
