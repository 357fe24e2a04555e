#pragma once
// The owners subcommand, and the account as --owner and --to-owner name one of its owners.
#include "repodesk/engine/accounts/account.h"
#include "repodesk_cli/cli_options.h"

#include <optional>

namespace repodesk::cli {

// Prints the account's owners (a table, or --json); 1 when they could not all be listed.
int owners(const Options& options, const Account& account);

// The account working in the owner that ownerName names (its owners listed first); the account
// as it is when ownerName is empty. None when the owners could not be listed or none is named
// so, which is said on standard error.
std::optional<Account> inOwner(const Options& options, const Account& account, const QString& ownerName);

} // namespace repodesk::cli
