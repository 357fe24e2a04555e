#pragma once
// Creating one repository for the window and repodesk-cli: the progress says "creating
// <name>", and the request waits out the service's rate limits as every request of a run does.
#include "repodesk/engine/run/run_context.h"
#include "repodesk/engine/services/service.h"

#include <optional>

namespace repodesk {

// None when the user's stop ended a wait: the request was not sent (again).
std::optional<CreationResult> createOn(HostingService& service, RunContext& run, const NewRepository& repository);

} // namespace repodesk
