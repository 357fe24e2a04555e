#include "repodesk/engine/run/creation_run.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/run/paced_run.h"

namespace repodesk {

std::optional<CreationResult> createOn(HostingService& service, RunContext& run, const NewRepository& repository)
{
    PacedRun paced(run, service.clients(), service.account().kind);
    paced.progress(0, 0, QStringLiteral("creating ") + shownLine(repository.name));
    try {
        return service.create(repository);
    } catch (const WaitCancelled&) {
        return std::nullopt;
    }
}

} // namespace repodesk
