#pragma once
// How many items of a queue go to a service at once. github asks for its mutations one at a
// time (and a second apart, PacedRun); the others take a few deletions at once, and a gitea
// target clones a few repositories at once while each of its migration requests waits.
#include "repodesk/engine/accounts/account.h"

namespace repodesk {

inline int deletionsInFlight(HostKind kind)
{
    return kind == HostKind::github ? 1 : 4;
}

inline int migrationsInFlight(HostKind target)
{
    return target == HostKind::gitea ? 3 : 1;
}

// bitbucket's commits requests of a listing.
inline constexpr int kCommitsRequestsInFlight = 4;

// A listing's pages whose addresses are known ahead; github asks for its reads one at a time too.
inline int listingPagesInFlight(HostKind kind)
{
    return kind == HostKind::github ? 1 : 4;
}

} // namespace repodesk
