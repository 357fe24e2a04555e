#pragma once
// A listing's page as the window shows it: the table's rows, Memo1's lines and the labels'
// captions. Made on the listing's thread, so that at 100,000 rows the window's thread only
// takes what is ready and stays free to paint.
#include "repodesk/engine/accounts/account.h"
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/window/display_batch.h"
#include "repodesk/window/repo_table_model.h"

#include <vector>

class QLabel;

namespace repodesk {

// The labels a listing writes: the kind shown (Label2), the empty answer's kind (Label5) and
// the position of the last complete repository (Label3).
struct ListingLabels {
    QLabel* kind = nullptr;
    QLabel* emptyShown = nullptr;
    QLabel* position = nullptr;
};

struct PageShown {
    bool first = false; // the listing's first page: the table and Memo1 start again
    HostKind responseKind = HostKind::unknown;
    std::vector<TableRow> rows;
    DisplayBatch display; // Memo1's lines and the captions, not shown yet
};

// listed: the account as listed without an owner; the details name the owner of any
// repository not its own. Touches no widget: the labels are only named.
PageShown pageShown(const ListingRows& rows, const Account& listed, const ListingLabels& labels);

} // namespace repodesk
