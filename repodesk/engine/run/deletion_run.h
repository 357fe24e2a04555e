#pragma once
// Deleting a queue of repositories of one account for the window and repodesk-cli, a few at
// once where the service allows it (github one at a time, a second apart), waiting out rate
// limits: what each answer said goes to a DeletionView in the queue's order, then what was
// not done and the summary line. gitlab only marks a project for deletion (since GitLab 18):
// such an item is said to be marked, not deleted, and one marked already is not sent again
// unless it is to be removed permanently.
#include "repodesk/engine/run/batch_run.h"
#include "repodesk/engine/services/service.h"

#include <vector>

namespace repodesk {

struct DeletionItem {
    RepositoryRef repository; // its name stands for it in every line
    bool marked = false;      // gitlab: marked for deletion already
};

// Called on the run's thread, in the queue's order.
class DeletionView {
public:
    virtual ~DeletionView() = default;
    // The service's answer (or the transport failure) for one item. marking: the line when
    // the service only marked it ("marked for deletion: <name> (<date>)"), else empty.
    virtual void deleted(const DeletionItem& item, const DeletionResult& result, const QString& marking) = 0;
    // An item marked for deletion already, for which nothing was sent: line is
    // "already marked for deletion: <name>".
    virtual void alreadyMarked(const DeletionItem& item, const QString& line) = 0;
    // After the last item: one line for each item a stop left undone
    // ("not deleted, cancelled: <name>"), and the summary ("deleted <n> of <m>", and
    // ", <k> marked for deletion" when the service marked some).
    virtual void ended(const QStringList& notSent, const QString& summary) = 0;
};

// True when the service accepted the request (deleted, or marked where result.marked says so).
inline bool deletionSucceeded(const DeletionResult& result)
{
    return result.outcome.answered() && result.outcome.succeeded();
}

// permanently: an item marked already is removed at once (gitlab's second request) rather
// than left as it is. An item counts as done when the service accepted it or it was marked
// already.
BatchEnd deleteEach(HostingService& service, const std::vector<DeletionItem>& items, RunContext& run,
                    DeletionView& view, bool permanently = false);

} // namespace repodesk
