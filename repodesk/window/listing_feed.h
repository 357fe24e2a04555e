#pragma once
// A listing's pages on their way to the window. Pages can arrive every millisecond, and
// each showing lays out and paints the table, the log and the labels again, which costs
// more than reading a page. The first page is shown at once, later ones together at most
// every 250 ms, so the window repaints a few times a second however fast the service
// answers; rows that would fall among the rows in sight are shown within 40 ms, and a slow
// service's pages still show as they come.
#include "repodesk/window/page_shown.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace repodesk {

using ListingPagesShown = std::vector<std::shared_ptr<PageShown>>;

class ListingFeed : public QObject {
    Q_OBJECT

public:
    // show: shows pages in the order they arrived. inSight: whether a page's rows would
    // fall among the rows the table shows now.
    ListingFeed(std::function<void(const ListingPagesShown&)> show, std::function<bool(const PageShown&)> inSight,
                QObject* parent = nullptr);

    void add(std::shared_ptr<PageShown> page);
    // Shows what waits now (the listing ended).
    void flush();

private:
    void showWaiting();

    std::function<void(const ListingPagesShown&)> show_;
    std::function<bool(const PageShown&)> inSight_;
    QTimer timer_;
    QElapsedTimer sinceShown_;
    bool soon_ = false; // rows in sight wait: the timer runs short
    ListingPagesShown waiting_;
};

} // namespace repodesk
