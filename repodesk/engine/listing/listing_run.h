#pragma once
// A listing without the window: every page of the account's service, read into records as
// the pages arrive; for answers of bitbucket's shape each repository's commits are asked
// for once every page is in.
#include "repodesk/engine/listing/listed_repository.h"
#include "repodesk/engine/run/run_context.h"
#include "repodesk/engine/services/service.h"

#include <exception>
#include <functional>
#include <vector>

namespace repodesk {

// The repositories a page adds, in the order of the answer.
struct ListingRows {
    bool first = false;                        // the first page's (maybe none): what was listed before goes
    HostKind responseKind = HostKind::unknown; // recognised from the first page's shape
    std::vector<ListedRepository> repositories;
};

struct ListingResult {
    QString cut;       // why the paging ended before the service's last page; empty when it did not
    QString cancelled; // what the user's stop left undone; empty when nothing was
    // When the service refused the first page: "listing refused: <status> <service's reason>",
    // the line both front ends show. Empty otherwise.
    QString refused;
    // A transport failure of a page or a commits request: the repositories before it stay.
    std::exception_ptr failure;
};

using RowsArrived = std::function<void(ListingRows)>;

// Hands over the first page's rows (even none) and then each page's, on the thread it
// runs on, while the next page is fetched. A stop ends the listing after the request in
// flight: the repositories read so far stay. A transport failure ends it the same way.
ListingResult listAccount(HostingService& service, ServiceClients& clients, RunContext& run,
                          const RowsArrived& arrived);

} // namespace repodesk
