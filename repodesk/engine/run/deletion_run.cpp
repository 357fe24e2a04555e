#include "repodesk/engine/run/deletion_run.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/run/in_flight.h"
#include "repodesk/engine/run/paced_run.h"

namespace repodesk {

BatchEnd deleteEach(HostingService& service, const std::vector<DeletionItem>& items, RunContext& run,
                    DeletionView& view)
{
    const Account& account = service.account();
    PacedRun paced(run, service.clients(), account.kind);
    QStringList names;
    for (const DeletionItem& item : items)
        names << item.name;
    std::vector<DeletionResult> results(items.size());
    BatchSteps steps;
    steps.count = int(items.size());
    steps.inFlight = deletionsInFlight(account.kind);
    steps.progressText = countedProgress(QStringLiteral("deleting"), names);
    steps.send = [&](ServiceClients& clients, int index) {
        const DeletionItem& item = items[std::size_t(index)];
        // A slot of its own asks through a service of its own.
        const std::unique_ptr<HostingService> own =
            &clients == &service.clients() ? nullptr : makeService(account, clients);
        results[std::size_t(index)] = (own ? *own : service).remove(item.name, item.path);
    };
    steps.report = [&](int index) {
        const DeletionResult& result = results[std::size_t(index)];
        view.deleted(items[std::size_t(index)], result);
        return deletionSucceeded(result) ? ItemEnd::succeeded : ItemEnd::failed;
    };
    const BatchEnd end = runBatch(paced, service.clients(), steps);
    QStringList notSent;
    for (const int index : end.notDone)
        notSent << QStringLiteral("not deleted, cancelled: ") + shownLine(names[index]);
    view.ended(notSent, QStringLiteral("deleted %1 of %2").arg(end.succeeded).arg(end.queued));
    return end;
}

} // namespace repodesk
