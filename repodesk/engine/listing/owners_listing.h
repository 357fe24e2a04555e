#pragma once
// The owners of an account: the account itself, then every organisation, group or workspace
// its token reaches, every page of them, with the listing's bounds (its clients, the same
// address, a ceiling of pages and owners).
#include "repodesk/engine/run/run_context.h"
#include "repodesk/engine/services/service.h"

#include <vector>

namespace repodesk {

struct OwnersListing {
    std::vector<Owner> owners; // the account's own first; the service's order after it
    // Why the list is not whole: "owners refused: <status> <reason>", "owners failed: ...",
    // "owners cut after page <n>: ...", "owners not listed, cancelled". Empty when it is.
    QString failure;
};

// Asks the service through its listing's clients (startListing and fetchPage).
OwnersListing listOwners(HostingService& service, RunContext& run);

// The account working in owner: its own (ownOwner) asks as always, another one goes to
// Account::owner.
Account accountInOwner(Account account, const Owner& owner);

// The owner that text names among owners: its full path, else its name (without regard to
// case, as the services compare them); none when no owner or several answer to it.
const Owner* ownerNamed(const std::vector<Owner>& owners, const QString& text);

} // namespace repodesk
