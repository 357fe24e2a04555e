#pragma once
// A listing as repodesk-cli prints it: the repositories in the table's order (name without
// case, equal names in the answer's order), as an aligned table, JSON or tab-separated lines.
#include "repodesk/listed_repository.h"
#include "repodesk_cli/cli_options.h"

#include <cstdio>
#include <vector>

namespace repodesk::cli {

// The repositories of the pages in the order repodesk's table shows them.
std::vector<const ListedRepository*> inTableOrder(const std::vector<std::vector<ListedRepository>>& pages);

// Prints the listing to out. Texts from the services are printed safe in a table and in
// tab-separated lines (control characters as symbols), and as JSON strings in JSON.
void printListing(std::FILE* out, const std::vector<const ListedRepository*>& repositories, Format format);

} // namespace repodesk::cli
