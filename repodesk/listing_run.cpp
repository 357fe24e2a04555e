/*
 * Lists one account without touching the window: it fetches page after page through the service,
 * joins the bodies, then reads repositories from the joined value until one is missing or
 * incomplete. The page requests lie between startListing and endListing. Bitbucket repositories
 * also get a commits probe each. The result carries the repositories together with the reason for
 * an early end: cut, cancelled or failure.
 */
#include "repodesk/listing_run.h"

#include "repodesk/answer_text.h"
#include "repodesk/listing_pages.h"

#include <QSet>

namespace repodesk {

namespace {

// Far beyond any real account: 2,000 pages are 60,000 repositories at github's 30 a page.
constexpr int kPageCeiling = 2000;
const QString kCutAt = QStringLiteral("listing cut at page %1: ");
const QString kCutAfter = QStringLiteral("listing cut after page %1: ");

} // namespace

// A transport failure while fetching a page is not caught here and reaches the caller without a
// result; one during a commits probe is stored in the result.
ListingResult listAccount(HostingService& service, ServiceClients& clients, RunContext& run)
{
    service.startListing();
    // Every page up to the last; the services cut a listing into pages. A hostile or
    // broken server must not keep the window busy for ever: the paging also ends where
    // it would loop, and at a ceiling. cut says why the paging ended early.
    ListingResult result;
    const QString address = service.listingAddress();
    ListingPages pages;
    QSet<QString> fetched;
    QString pageAddress = service.firstPageAddress();
    for (int page = 1; !pageAddress.isEmpty(); ++page) {
        // Tested before each request, so a stop never discards a fetched page: at page 3 the text
        // says "after page 2", and the pages joined so far are still read below.
        if (run.stopRequested()) {
            result.cancelled =
                QStringLiteral("listing cancelled after page %1: the pages after it were not fetched").arg(page - 1);
            break;
        }
        run.progress(0, 0, QStringLiteral("page %1").arg(page));
        fetched.insert(pageAddress);
        const HttpResponse answer = service.fetchPage(pageAddress);
        const bool added = pages.add(answer.body);
        if (answer.status >= 300 && answer.status < 400) {
            result.cut = kCutAt.arg(page) + QStringLiteral("redirected to another address, not followed");
            break;
        }
        // A refusal on page 1 is no cut, since an account without repositories looks the same.
        if (!added) {
            if (page > 1)
                result.cut =
                    kCutAt.arg(page) + (pages.onlyRepeats() ? QStringLiteral("it repeats repositories already listed")
                                                            : QStringLiteral("its answer holds no repositories"));
            break;
        }
        const QString next = service.nextPage(answer, pages, page, pageAddress);
        if (next.isEmpty())
            break;
        // The origin is compared with the listing address, not with the page before, so the paging
        // cannot drift away step by step.
        if (!sameOrigin(next, address))
            result.cut = kCutAfter.arg(page) + QStringLiteral("the next page is on another address");
        else if (fetched.contains(next))
            result.cut = kCutAfter.arg(page) + QStringLiteral("the next page is one already fetched");
        else if (page == kPageCeiling)
            result.cut = kCutAfter.arg(page) + QStringLiteral("the service announces still more pages");
        pageAddress = result.cut.isEmpty() ? next : QString();
    }
    nlohmann::json joined = pages.take();
    JsonText listing = joined.is_discarded() ? JsonText() : JsonText(std::move(joined));
    result.responseKind = recognizeKind(listing);
    service.endListing();

    for (int i = 0;; ++i) {
        std::optional<ListedRepository> repository = readListedRepository(listing, result.responseKind, i);
        if (!repository)
            break;
        if (result.responseKind == HostKind::bitbucket) {
            // Comes before the repository is stored: a stop at i = 4 reports repository 5 and
            // leaves four in the result.
            if (run.stopRequested()) {
                result.cancelled = QStringLiteral("listing cancelled at repository %1: it and the ones after it "
                                                  "were not listed")
                                       .arg(i + 1);
                break;
            }
            run.progress(-1, -1, QStringLiteral("commits of %1: %2").arg(i + 1).arg(shownLine(repository->name)));
            try {
                repository->probe = probeBitbucketCommits(service.account(), clients, repository->name);
            } catch (const HttpTransportError&) {
                // The repository is kept and marked, and the exception is stored for the caller.
                // The mark makes complete false below, so no further probe is sent.
                repository->probeFailed = true;
                result.failure = std::current_exception();
            }
        }
        // Worked out before the move, after which repository must not be read. An incomplete one
        // is still stored, as the last of the list.
        const bool complete = repository->complete && !repository->probeFailed;
        result.repositories.push_back(std::move(*repository));
        if (!complete)
            break;
    }
    return result;
}

} // namespace repodesk
