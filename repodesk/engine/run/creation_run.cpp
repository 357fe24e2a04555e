#include "repodesk/engine/run/creation_run.h"

#include "repodesk/engine/run/paced_run.h"

namespace repodesk {

std::optional<CreationResult> createOn(HostingService& service, RunContext& run, const NewRepository& repository)
{
    PacedRun paced(run, service.clients(), service.account().kind);
    try {
        return service.create(repository);
    } catch (const WaitCancelled&) {
        return std::nullopt;
    }
}

} // namespace repodesk
