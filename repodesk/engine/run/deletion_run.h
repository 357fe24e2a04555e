#pragma once
// Deleting a queue of repositories of one account for the window and repodesk-cli, a few at
// once where the service allows it (github one at a time, a second apart), waiting out rate
// limits: what each answer said goes to a DeletionView in the queue's order, then what was
// not done and the summary line.
#include "repodesk/engine/run/batch_run.h"
#include "repodesk/engine/services/service.h"

#include <vector>

namespace repodesk {

struct DeletionItem {
    QString name;
    QString path; // gitlab finds a project by it where the listing gave one
};

// Called on the run's thread, in the queue's order.
class DeletionView {
public:
    virtual ~DeletionView() = default;
    // The service's answer (or the transport failure) for one item.
    virtual void deleted(const DeletionItem& item, const DeletionResult& result) = 0;
    // After the last item: one line for each item a stop left unsent
    // ("not deleted, cancelled: <name>"), and the summary ("deleted <n> of <m>").
    virtual void ended(const QStringList& notSent, const QString& summary) = 0;
};

// True when the service confirmed the deletion.
inline bool deletionSucceeded(const DeletionResult& result)
{
    return result.outcome.answered() && result.outcome.succeeded();
}

BatchEnd deleteEach(HostingService& service, const std::vector<DeletionItem>& items, RunContext& run,
                    DeletionView& view);

} // namespace repodesk
