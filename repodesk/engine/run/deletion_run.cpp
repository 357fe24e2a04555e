#include "repodesk/engine/run/deletion_run.h"

#include "repodesk/engine/http/answer_text.h"

namespace repodesk {

BatchEnd deleteEach(HostingService& service, const std::vector<DeletionItem>& items, RunContext& run,
                    DeletionView& view, bool permanently)
{
    QStringList names;
    for (const DeletionItem& item : items)
        names << item.repository.name;
    int deleted = 0;
    int marked = 0;
    const BatchEnd end = runBatch(run, QStringLiteral("deleting"), names, [&](int index) {
        const DeletionItem& item = items[std::size_t(index)];
        const QString name = shownLine(item.repository.name);
        if (item.marked && !permanently) {
            view.alreadyMarked(item, QStringLiteral("already marked for deletion: ") + name);
            return true;
        }
        const DeletionResult result =
            item.marked ? service.removePermanently(item.repository) : service.remove(item.repository);
        QString marking;
        if (result.marked) {
            ++marked;
            marking = QStringLiteral("marked for deletion: ") + name;
            if (!result.markedOn.isEmpty())
                marking += QStringLiteral(" (") + shownLine(result.markedOn) + QLatin1Char(')');
        } else if (deletionSucceeded(result)) {
            ++deleted;
        }
        view.deleted(item, result, marking);
        return deletionSucceeded(result);
    });
    QStringList notSent;
    for (int i = end.done; i < end.queued; ++i)
        notSent << QStringLiteral("not deleted, cancelled: ") + shownLine(names[i]);
    QString summary = QStringLiteral("deleted %1 of %2").arg(deleted).arg(end.queued);
    if (marked > 0)
        summary += QStringLiteral(", %1 marked for deletion").arg(marked);
    view.ended(notSent, summary);
    return end;
}

} // namespace repodesk
