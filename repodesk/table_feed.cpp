#include "repodesk/table_feed.h"

#include "repodesk/repo_table_model.h"

#include <iterator>
#include <utility>

namespace repodesk {

TableFeed::TableFeed(RepoTableModel& table, QObject* parent) : QObject(parent), table_(table)
{
    timer_.setSingleShot(true);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, &TableFeed::handOver);
}

void TableFeed::add(std::vector<RepoRecord> records)
{
    if (timer_.isActive()) {
        waiting_.insert(waiting_.end(), std::make_move_iterator(records.begin()),
                        std::make_move_iterator(records.end()));
        return;
    }
    table_.addRows(std::move(records));
    timer_.start();
}

void TableFeed::flush()
{
    timer_.stop();
    table_.addRows(std::exchange(waiting_, {}));
}

// Rows that waited go over, and the next ones wait again; with none waiting the next
// batch goes over at once.
void TableFeed::handOver()
{
    if (waiting_.empty())
        return;
    table_.addRows(std::exchange(waiting_, {}));
    timer_.start();
}

} // namespace repodesk
