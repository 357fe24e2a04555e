#pragma once
// The fetching side of a listing: a thread of its own asks the service for the pages,
// following each answer's next-page address, while the listing reads the page before. Where
// an answer names the pages after the next one, a few go out at once (runBatch), and each is
// taken only once the page before it names it as next, so the pages come in order and the
// paging is the one a page at a time gives. It holds at most one fetched page that the
// listing has not taken yet. The paging ends where a server would keep it busy for ever: at
// a redirect, a next page on another address or one already fetched, and at a ceiling.
#include "repodesk/engine/http/http_client.h"

#include <QSet>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace repodesk {

class HostingService;
class RunContext;

struct FetchedPage {
    int number = 0; // from 1
    HttpResponse answer;
    bool redirected = false; // a redirect not followed: the last page
};

// Why the fetching ended; everything empty when the service's last page was fetched.
struct FetchEnd {
    QString cut;                // the paging ended before the service's last page
    QString cancelled;          // the user asked to stop
    std::exception_ptr failure; // a transport failure (or any other) of a page request
};

class PageFetcher {
public:
    // Starts fetching at once; the service's startListing has been called.
    PageFetcher(HostingService& service, RunContext& run);
    // Stops after the request in flight and waits for the thread.
    ~PageFetcher();
    PageFetcher(const PageFetcher&) = delete;
    PageFetcher& operator=(const PageFetcher&) = delete;

    // The next page in order, waiting for it; none once the fetching has ended.
    std::optional<FetchedPage> next();
    // Why the fetching ended; valid once next() gave none.
    const FetchEnd& end() const { return end_; }
    // The listing needs no more pages: no request is sent after the one in flight.
    void stop();

private:
    // The pages taken so far, and where they go on.
    struct Chain {
        int number = 0;        // the pages handed over
        QString next;          // the next page's address; empty once the paging has ended
        QStringList ahead;     // the addresses of the pages after next, where the last page named them
        QSet<QString> fetched; // the addresses of the pages taken
        FetchEnd end;
    };

    void fetchAll();
    // Fetches next and the pages ahead of it a few at once, taking them while each follows
    // the page before; false once the paging has ended.
    bool fetchRound(Chain& chain);
    // Hands a page over and moves the chain on; false when the paging ends with it.
    bool take(Chain& chain, FetchedPage page, const QString& address);
    // Waits until the page can be handed over; false when stopped meanwhile.
    bool handOver(FetchedPage page);
    bool stopped();

    HostingService& service_;
    RunContext& run_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FetchedPage> pages_; // fetched, not taken yet: at most one
    bool finished_ = false;
    bool stopped_ = false;
    FetchEnd end_;
    std::thread thread_; // last: it starts once everything above is ready
};

} // namespace repodesk
