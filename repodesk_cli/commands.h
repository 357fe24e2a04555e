#pragma once
// What each subcommand does, on the accounts of the credentials file. Each returns the
// program's exit code: 0 all done, 1 an operation failed (said on standard error or in its
// line); usage and credentials errors raise UsageError.
#include "repodesk/engine/accounts/account_file.h"
#include "repodesk_cli/cli_options.h"

namespace repodesk::cli {

int runCommand(const Options& options, const AccountFile& file);

} // namespace repodesk::cli
