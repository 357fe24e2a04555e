#include "repodesk/window/listing_feed.h"

#include <utility>

namespace repodesk {

ListingFeed::ListingFeed(std::function<void(const ListingPagesShown&)> show, QObject* parent)
    : QObject(parent), show_(std::move(show))
{
    timer_.setSingleShot(true);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, &ListingFeed::showWaiting);
}

void ListingFeed::add(std::shared_ptr<const ListingRows> rows)
{
    waiting_.push_back(std::move(rows));
    if (!timer_.isActive())
        showWaiting();
}

void ListingFeed::flush()
{
    timer_.stop();
    if (!waiting_.empty())
        show_(std::exchange(waiting_, {}));
}

// With nothing waiting the timer stays off, and the next page is shown as it comes.
void ListingFeed::showWaiting()
{
    if (waiting_.empty())
        return;
    timer_.start();
    show_(std::exchange(waiting_, {}));
}

} // namespace repodesk
