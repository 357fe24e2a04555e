#pragma once
// The accounts of repodesk's credentials file, found where repodesk finds it (beside this
// program, then the user's configuration folder; in a folder the plain file wins). The key
// of an enciphered file is typed on the terminal without echo, or read from standard input;
// never taken from the command line.
#include "repodesk/engine/accounts/account_file.h"
#include "repodesk_cli/cli_options.h"

namespace repodesk::cli {

// Raises UsageError when there is no file, it cannot be read, the key is missing or does
// not fit, or the file holds no account.
AccountFile openAccounts(const CredentialsFolders& folders, const Options& options);

// The account a label or an index names; raises UsageError when none does.
int accountIndex(const AccountLists& accounts, const QString& labelOrIndex);

} // namespace repodesk::cli
