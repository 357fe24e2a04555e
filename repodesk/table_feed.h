#pragma once
// Rows for the repository table while a listing runs. Pages can arrive every millisecond;
// each batch of rows the table takes lays it out and paints it again, and painting a
// screen of text costs more than reading a page. The first batch goes to the table at
// once, later ones at most every 40 ms, so the table repaints a few dozen times a second.
#include "repodesk/repo_record.h"

#include <QObject>
#include <QTimer>
#include <vector>

namespace repodesk {

class RepoTableModel;

class TableFeed : public QObject {
    Q_OBJECT

public:
    explicit TableFeed(RepoTableModel& table, QObject* parent = nullptr);

    void add(std::vector<RepoRecord> records);
    // Hands the waiting rows over now (the listing ended, or the table starts again).
    void flush();

private:
    void handOver();

    RepoTableModel& table_;
    QTimer timer_;
    std::vector<RepoRecord> waiting_;
};

} // namespace repodesk
