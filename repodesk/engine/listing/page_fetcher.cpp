#include "repodesk/engine/listing/page_fetcher.h"

#include "repodesk/engine/http/request_gate.h"
#include "repodesk/engine/run/batch_run.h"
#include "repodesk/engine/run/in_flight.h"
#include "repodesk/engine/run/run_context.h"
#include "repodesk/engine/services/service.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <utility>
#include <vector>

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

// Whether address is the page named: the same, or with its query items in another order
// (a service may write its next-page links that way).
bool samePage(const QString& address, const QString& named)
{
    if (address == named)
        return true;
    const QUrl one(address);
    const QUrl other(named);
    const auto items = [](const QUrl& url) {
        auto list = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
        std::sort(list.begin(), list.end());
        return list;
    };
    return one.adjusted(QUrl::RemoveQuery) == other.adjusted(QUrl::RemoveQuery) && items(one) == items(other);
}

QString cancelledAfter(int number)
{
    return QStringLiteral("listing cancelled after page %1: the pages after it were not fetched").arg(number);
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
    Chain chain;
    chain.next = service_.firstPageAddress();
    try {
        while (!chain.next.isEmpty() && !stopped() && fetchRound(chain)) {
        }
    } catch (const WaitCancelled&) {
        chain.end.cancelled = cancelledAfter(chain.number);
    } catch (...) {
        chain.end.failure = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        end_ = std::move(chain.end);
        finished_ = true;
    }
    changed_.notify_all();
}

bool PageFetcher::fetchRound(Chain& chain)
{
    QStringList addresses{chain.next};
    const QString listing = service_.listingAddress();
    for (const QString& address : std::as_const(chain.ahead))
        if (sameOrigin(address, listing) && !chain.fetched.contains(address))
            addresses << address;
    const int first = chain.number + 1; // the number of addresses[0]
    std::vector<std::optional<HttpResponse>> answers(std::size_t(addresses.size()));
    std::vector<std::exception_ptr> failures(answers.size());

    BatchSteps steps;
    steps.count = int(addresses.size());
    steps.inFlight = listingPagesInFlight(service_.account().kind);
    steps.counted = false;
    steps.progressText = [&](int index) { return QStringLiteral("page %1").arg(first + index); };
    steps.send = [&](ServiceClients& clients, int index) {
        if (stopped())
            return;
        try {
            answers[std::size_t(index)] = service_.fetchPage(clients, addresses[index]);
        } catch (const WaitCancelled&) {
            throw;
        } catch (...) {
            failures[std::size_t(index)] = std::current_exception();
        }
    };
    steps.report = [&](int index) {
        // A page the page before did not name waits for a round of its own.
        if (stopped() || !samePage(addresses[index], chain.next))
            return ItemEnd::last;
        chain.fetched.insert(chain.next);
        if (failures[std::size_t(index)]) {
            chain.end.failure = failures[std::size_t(index)];
            chain.next.clear();
            return ItemEnd::last;
        }
        if (!answers[std::size_t(index)])
            return ItemEnd::last;
        FetchedPage page{first + index, std::move(*answers[std::size_t(index)])};
        return take(chain, std::move(page), addresses[index]) ? ItemEnd::succeeded : ItemEnd::last;
    };
    const BatchEnd end = runBatch(run_, service_.clients(), steps);
    if (!end.notDone.empty()) {
        chain.end.cancelled = cancelledAfter(chain.number);
        return false;
    }
    return !chain.next.isEmpty() && !chain.end.failure;
}

bool PageFetcher::take(Chain& chain, FetchedPage page, const QString& address)
{
    chain.fetched.insert(address);
    page.redirected = page.answer.status >= 300 && page.answer.status < 400;
    const QString next = page.redirected ? QString() : service_.nextPage(page.answer, page.number, address);
    if (!next.isEmpty())
        chain.end.cut = cutAfter(page.number, next, service_.listingAddress(), chain.fetched);
    const bool goesOn = !next.isEmpty() && chain.end.cut.isEmpty();
    chain.ahead = goesOn ? service_.pagesAfter(page.answer, page.number, next, kPageCeiling) : QStringList();
    chain.number = page.number;
    chain.next = goesOn ? next : QString();
    if (!handOver(std::move(page)))
        chain.next.clear();
    return !chain.next.isEmpty();
}

} // namespace repodesk
