#include "repodesk/engine/run/deletion_run.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/run/in_flight.h"
#include "repodesk/engine/run/paced_run.h"

namespace repodesk {

BatchEnd deleteEach(HostingService& service, const std::vector<DeletionItem>& items, RunContext& run,
                    DeletionView& view, bool permanently)
{
    const Account& account = service.account();
    PacedRun paced(run, service.clients(), account.kind);
    QStringList names;
    for (const DeletionItem& item : items)
        names << item.repository.name;
    // What each item came to, kept by its send until its turn to be told.
    struct Sent {
        DeletionResult result;
        bool alreadyMarked = false; // nothing was sent
    };
    std::vector<Sent> sent(items.size());
    int deleted = 0;
    int marked = 0;
    BatchSteps steps;
    steps.count = int(items.size());
    steps.inFlight = deletionsInFlight(account.kind);
    steps.progressText = countedProgress(QStringLiteral("deleting"), names);
    steps.send = [&](ServiceClients& clients, int index) {
        const DeletionItem& item = items[std::size_t(index)];
        if (item.marked && !permanently) {
            sent[std::size_t(index)].alreadyMarked = true;
            return;
        }
        // A slot of its own asks through a service of its own.
        const std::unique_ptr<HostingService> own =
            &clients == &service.clients() ? nullptr : makeService(account, clients);
        HostingService& through = own ? *own : service;
        sent[std::size_t(index)].result =
            item.marked ? through.removePermanently(item.repository) : through.remove(item.repository);
    };
    steps.report = [&](int index) {
        const DeletionItem& item = items[std::size_t(index)];
        const Sent& done = sent[std::size_t(index)];
        const QString name = shownLine(item.repository.name);
        if (done.alreadyMarked) {
            view.alreadyMarked(item, QStringLiteral("already marked for deletion: ") + name);
            return ItemEnd::succeeded;
        }
        QString marking;
        if (done.result.marked) {
            ++marked;
            marking = QStringLiteral("marked for deletion: ") + name;
            if (!done.result.markedOn.isEmpty())
                marking += QStringLiteral(" (") + shownLine(done.result.markedOn) + QLatin1Char(')');
        } else if (deletionSucceeded(done.result)) {
            ++deleted;
        }
        view.deleted(item, done.result, marking);
        return deletionSucceeded(done.result) ? ItemEnd::succeeded : ItemEnd::failed;
    };
    const BatchEnd end = runBatch(paced, service.clients(), steps);
    QStringList notSent;
    for (const int index : end.notDone)
        notSent << QStringLiteral("not deleted, cancelled: ") + shownLine(names[index]);
    QString summary = QStringLiteral("deleted %1 of %2").arg(deleted).arg(end.queued);
    if (marked > 0)
        summary += QStringLiteral(", %1 marked for deletion").arg(marked);
    view.ended(notSent, summary);
    return end;
}

} // namespace repodesk
