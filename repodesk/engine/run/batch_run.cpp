#include "repodesk/engine/run/batch_run.h"

#include "repodesk/engine/http/answer_text.h"

namespace repodesk {

BatchEnd runBatch(RunContext& run, const QString& doing, const QStringList& names, const std::function<bool(int)>& work)
{
    BatchEnd end;
    end.queued = int(names.size());
    for (; end.done < end.queued && !run.stopRequested(); ++end.done) {
        run.progress(end.done, end.queued,
                     QStringLiteral("%1 %2 of %3: %4")
                         .arg(doing)
                         .arg(end.done + 1)
                         .arg(end.queued)
                         .arg(shownLine(names[end.done])));
        if (work(end.done))
            ++end.succeeded;
    }
    return end;
}

} // namespace repodesk
