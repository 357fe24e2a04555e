#include "repodesk/engine/listing/page_fetcher.h"

#include "repodesk/engine/http/request_gate.h"
#include "repodesk/engine/run/run_context.h"
#include "repodesk/engine/services/service.h"

#include <QSet>

namespace repodesk {

namespace {

// Far beyond any real account: 2,000 pages are 100,000 repositories at gitea's 50 a page.
constexpr int kPageCeiling = 2000;

// Why the paging ends after page number although the service names a next page; empty
// when next may be fetched.
QString cutAfter(int number, const QString& next, const QString& listingAddress, const QSet<QString>& fetched)
{
    const QString cut = QStringLiteral("listing cut after page %1: ").arg(number);
    if (!sameOrigin(next, listingAddress))
        return cut + QStringLiteral("the next page is on another address");
    if (fetched.contains(next))
        return cut + QStringLiteral("the next page is one already fetched");
    if (number == kPageCeiling)
        return cut + QStringLiteral("the service announces still more pages");
    return {};
}

} // namespace

PageFetcher::PageFetcher(HostingService& service, RunContext& run)
    : service_(service), run_(run), thread_([this] { fetchAll(); })
{
}

PageFetcher::~PageFetcher()
{
    stop();
    thread_.join();
}

void PageFetcher::stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool PageFetcher::stopped()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

std::optional<FetchedPage> PageFetcher::next()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pages_.empty() || finished_; });
    if (pages_.empty())
        return std::nullopt;
    FetchedPage page = std::move(pages_.front());
    pages_.pop_front();
    changed_.notify_all();
    return page;
}

bool PageFetcher::handOver(FetchedPage page)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pages_.empty() || stopped_; });
    if (stopped_)
        return false;
    pages_.push_back(std::move(page));
    changed_.notify_all();
    return true;
}

void PageFetcher::fetchAll()
{
    FetchEnd end;
    int number = 1;
    const auto cancelled = [&] {
        end.cancelled =
            QStringLiteral("listing cancelled after page %1: the pages after it were not fetched").arg(number - 1);
    };
    try {
        const QString address = service_.listingAddress();
        QSet<QString> fetched;
        QString pageAddress = service_.firstPageAddress();
        for (; !pageAddress.isEmpty() && !stopped(); ++number) {
            if (run_.stopRequested()) {
                cancelled();
                break;
            }
            run_.progress(0, 0, QStringLiteral("page %1").arg(number));
            fetched.insert(pageAddress);
            FetchedPage page{number, service_.fetchPage(pageAddress)};
            page.redirected = page.answer.status >= 300 && page.answer.status < 400;
            const QString next = page.redirected ? QString() : service_.nextPage(page.answer, number, pageAddress);
            if (!next.isEmpty())
                end.cut = cutAfter(number, next, address, fetched);
            if (!handOver(std::move(page)))
                break;
            pageAddress = end.cut.isEmpty() ? next : QString();
        }
    } catch (const WaitCancelled&) {
        cancelled();
    } catch (...) {
        end.failure = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        end_ = std::move(end);
        finished_ = true;
    }
    changed_.notify_all();
}

} // namespace repodesk
