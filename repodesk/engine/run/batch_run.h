#pragma once
// A queue of repositories worked through in its order: each item's work, the progress
// ("deleting 3 of 8: name"), a stop asked for between items, and what was not done.
// Deletion and migration run their queues through it, for the window and repodesk-cli
// alike; the front ends only show what the queue's view is told.
#include "repodesk/engine/run/run_context.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace repodesk {

struct BatchEnd {
    int queued = 0;
    int done = 0; // the items worked on, from the first; a stop left the rest unsent
    int succeeded = 0;
};

// doing: the progress's verb ("deleting"); names: the queue's items as the progress names
// them. work(i) does item i and says whether it succeeded. Nothing is started after a stop.
BatchEnd runBatch(RunContext& run, const QString& doing, const QStringList& names,
                  const std::function<bool(int)>& work);

} // namespace repodesk
