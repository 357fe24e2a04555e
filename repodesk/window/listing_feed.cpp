#include "repodesk/window/listing_feed.h"

#include <algorithm>
#include <utility>

namespace repodesk {

namespace {

constexpr int kEveryMs = 250;  // rows out of sight
constexpr int kInSightMs = 40; // rows in sight, after the last showing

} // namespace

ListingFeed::ListingFeed(std::function<void(const ListingPagesShown&)> show,
                         std::function<bool(const PageShown&)> inSight, QObject* parent)
    : QObject(parent), show_(std::move(show)), inSight_(std::move(inSight))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ListingFeed::showWaiting);
}

void ListingFeed::add(std::shared_ptr<PageShown> page)
{
    const bool seen = !soon_ && timer_.isActive() && inSight_(*page);
    waiting_.push_back(std::move(page));
    if (!timer_.isActive()) {
        showWaiting();
    } else if (seen) {
        soon_ = true;
        timer_.start(int(std::max<qint64>(0, kInSightMs - sinceShown_.elapsed())));
    }
}

void ListingFeed::flush()
{
    timer_.stop();
    soon_ = false;
    if (!waiting_.empty())
        show_(std::exchange(waiting_, {}));
}

// With nothing waiting the timer stays off, and the next page is shown as it comes.
void ListingFeed::showWaiting()
{
    soon_ = false;
    if (waiting_.empty())
        return;
    timer_.start(kEveryMs);
    sinceShown_.start();
    show_(std::exchange(waiting_, {}));
}

} // namespace repodesk
