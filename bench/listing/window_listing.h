#pragma once
// What the listing benchmarks share: the benchmark account, one listing through the real
// window watched by a timer probe on the window's thread, and the measures of measures.h.
#include "bench/listing/measures.h"
#include "hostsim/server.h"
#include "repodesk/window/Unit1.h"

#include <QAbstractItemModel>
#include <QPushButton>

namespace bench {

// An account of that many repositories, named out of name order.
hostsim::SeedAccount account(hostsim::Kind kind, int repositories);
QString baseUrl(const hostsim::Server& server, hostsim::Kind kind);

struct Listing {
    double seconds = 0;      // click to runFinished
    double firstRow = -1;    // click to the first row in the table, as the probe saw it
    double longestStall = 0; // the longest gap between two ticks of the probe
};

// Shows the window and lets what its start leaves for after the first paint run (the
// description's fallback font: up to 0.2 s when the font files are not in the system's cache),
// so that a listing's stalls are the listing's own, as for a user's first click.
void showSettled(repodesk::TForm1& form);

Listing listThroughWindow(repodesk::TForm1& form, QPushButton* list, const QAbstractItemModel* table);

} // namespace bench
