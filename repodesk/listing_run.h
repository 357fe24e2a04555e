#pragma once
// A listing without the window: every page of the account's service, joined, read into
// records; for answers of bitbucket's shape each repository's commits are asked for.
#include "repodesk/listed_repository.h"
#include "repodesk/run_context.h"
#include "repodesk/service.h"

#include <exception>
#include <vector>

namespace repodesk {

struct ListingResult {
    HostKind responseKind = HostKind::unknown; // recognised from the answer's shape
    std::vector<ListedRepository> repositories;
    QString cut;       // why the paging ended before the service's last page; empty when it did not
    QString cancelled; // what the user's stop left undone; empty when nothing was
    // A transport failure of a commits request: the repositories before it stay.
    std::exception_ptr failure;
};

// A transport failure while the pages arrive raises. A stop ends the listing after the
// request in flight: the repositories read so far are listed.
ListingResult listAccount(HostingService& service, ServiceClients& clients, RunContext& run);

} // namespace repodesk
