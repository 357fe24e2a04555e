#pragma once
// A listing as repodesk-cli prints it: the repositories in the table's order (name without
// case, equal names in the answer's order), as an aligned table, JSON or tab-separated lines.
#include "repodesk/engine/listing/listed_repository.h"
#include "repodesk_cli/cli_options.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <vector>

namespace repodesk::cli {

// The repositories of the pages in the order repodesk's table shows them.
std::vector<const ListedRepository*> inTableOrder(const std::vector<std::vector<ListedRepository>>& pages);

// A listing as repodesk-cli prints it, gathered as its pages arrive: each repository is
// rendered at once and only its text and its name are kept, so a listing of thousands holds
// its output and little more. Texts from the services are printed safe in a table and in
// tab-separated lines (control characters as symbols), and as JSON strings in JSON.
class PrintedListing {
public:
    explicit PrintedListing(Format format) : format_(format) {}

    void add(const std::vector<ListedRepository>& page);
    // Every repository added, in the table's order.
    void print(std::FILE* out) const;

private:
    struct Row {
        QString name;    // orders the rows
        QByteArray text; // the JSON object, or the cells separated by tabs (a cell holds none)
    };
    Format format_;
    std::vector<std::vector<Row>> pages_; // as they arrived
    int count_ = 0;                       // rows added
    int lastMarked_ = -1;                 // the last row with an empty mark: the rows after it keep their place
};

} // namespace repodesk::cli
