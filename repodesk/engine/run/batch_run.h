#pragma once
// A queue of repositories worked through for the window and repodesk-cli alike: each item's
// requests, a limit of items in flight at once (each on clients of its own), what each item
// came to told in the queue's order however the answers come back, the progress ("deleting
// 3 of 8: name", counting what is done), and what a stop left undone. A stop starts nothing
// new and waits for the items in flight. Deletion, migration and bitbucket's commits
// requests run their queues through it; the front ends only show what the queue's view is told.
#include "repodesk/engine/run/run_context.h"
#include "repodesk/engine/services/service.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace repodesk {

enum class ItemEnd {
    succeeded,
    failed,
    last, // the queue ends here: nothing more is started, and what is in flight is not told
};

struct BatchSteps {
    int count = 0;
    int inFlight = 1;    // items at once; 1: one after another, on the caller's thread and clients
    bool counted = true; // false: the progress shows only the text (a queue that grows as it goes)
    // The progress's text while item i goes out.
    std::function<QString(int)> progressText;
    // Item i's requests, on the given clients (a slot's own while others are in flight),
    // keeping what they came to. A WaitCancelled leaves the item not done.
    std::function<void(ServiceClients&, int)> send;
    // After item i's send, on the caller's thread, in the queue's order.
    std::function<ItemEnd(int)> report;
};

struct BatchEnd {
    int queued = 0;
    int done = 0; // the items reported
    int succeeded = 0;
    // In the queue's order: the items a stop left unsent, and those whose wait a stop ended.
    std::vector<int> notDone;
};

// clients: the shared pair; the settings of the items' requests end there as if one pair
// had sent them all. Raises what send or report raise (but WaitCancelled), once nothing is
// in flight.
BatchEnd runBatch(RunContext& run, ServiceClients& clients, const BatchSteps& steps);

// "<doing> <i+1> of <count>: <name>", the name safe to show.
std::function<QString(int)> countedProgress(const QString& doing, const QStringList& names);

} // namespace repodesk
