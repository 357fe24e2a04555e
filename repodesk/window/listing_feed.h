#pragma once
// A listing's pages on their way to the window. Pages can arrive every millisecond, and
// each showing lays out and paints the table, the log and the labels again, which costs
// more than reading a page. The first page is shown at once, later ones together at most
// every 40 ms, so the window repaints a few dozen times a second however fast the
// service answers, and a slow service's pages still show as they come.
#include "repodesk/engine/listing/listing_run.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace repodesk {

using ListingPagesShown = std::vector<std::shared_ptr<const ListingRows>>;

class ListingFeed : public QObject {
    Q_OBJECT

public:
    // show: shows pages in the order they arrived.
    explicit ListingFeed(std::function<void(const ListingPagesShown&)> show, QObject* parent = nullptr);

    void add(std::shared_ptr<const ListingRows> rows);
    // Shows what waits now (the listing ended).
    void flush();

private:
    void showWaiting();

    std::function<void(const ListingPagesShown&)> show_;
    QTimer timer_;
    ListingPagesShown waiting_;
};

} // namespace repodesk
