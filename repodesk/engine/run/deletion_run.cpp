#include "repodesk/engine/run/deletion_run.h"

#include "repodesk/engine/http/answer_text.h"

namespace repodesk {

BatchEnd deleteEach(HostingService& service, const std::vector<DeletionItem>& items, RunContext& run,
                    DeletionView& view)
{
    QStringList names;
    for (const DeletionItem& item : items)
        names << item.name;
    const BatchEnd end = runBatch(run, QStringLiteral("deleting"), names, [&](int index) {
        const DeletionItem& item = items[std::size_t(index)];
        const DeletionResult result = service.remove(item.name, item.path);
        view.deleted(item, result);
        return deletionSucceeded(result);
    });
    QStringList notSent;
    for (int i = end.done; i < end.queued; ++i)
        notSent << QStringLiteral("not deleted, cancelled: ") + shownLine(names[i]);
    view.ended(notSent, QStringLiteral("deleted %1 of %2").arg(end.succeeded).arg(end.queued));
    return end;
}

} // namespace repodesk
