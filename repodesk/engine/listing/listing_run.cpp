#include "repodesk/engine/listing/listing_run.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/listing/listing_pages.h"
#include "repodesk/engine/listing/page_fetcher.h"
#include "repodesk/engine/run/batch_run.h"
#include "repodesk/engine/run/in_flight.h"
#include "repodesk/engine/run/paced_run.h"

#include <algorithm>

namespace repodesk {

namespace {

const QString kCutAt = QStringLiteral("listing cut at page %1: ");

// Reads the repositories of a page. A record without a name, or one that lacks a required
// member, ends the listing's rows: false then.
bool readPage(const nlohmann::json& page, int count, HostKind kind, int& position, std::vector<ListedRepository>& into)
{
    const nlohmann::json* list = repositoryList(page, kind);
    into.reserve(into.size() + std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        std::optional<ListedRepository> repository;
        if (list && std::size_t(i) < list->size())
            repository = readListedRepository((*list)[std::size_t(i)], kind);
        if (!repository)
            return false;
        repository->position = ++position;
        const bool complete = repository->complete;
        into.push_back(std::move(*repository));
        if (!complete)
            return false;
    }
    return true;
}

// bitbucket marks an empty repository only in its commits: asked for each repository once
// every page is in, a few at once, handed over in the order of the answer.
void probeEach(std::vector<ListedRepository>& repositories, HostingService& service, ServiceClients& clients,
               RunContext& run, const RowsArrived& arrived, ListingResult& result)
{
    const auto cancelledAt = [&](int index) {
        result.cancelled = QStringLiteral("listing cancelled at repository %1: it and the ones after it "
                                          "were not listed")
                               .arg(repositories[std::size_t(index)].position);
    };
    std::vector<std::exception_ptr> failures(repositories.size());
    std::vector<char> waitCancelled(repositories.size(), 0);
    BatchSteps steps;
    steps.count = int(repositories.size());
    steps.inFlight = kCommitsRequestsInFlight;
    steps.progressText = [&](int index) {
        const ListedRepository& repository = repositories[std::size_t(index)];
        return QStringLiteral("commits of %1: %2").arg(repository.position).arg(shownLine(repository.name));
    };
    steps.send = [&](ServiceClients& slot, int index) {
        ListedRepository& repository = repositories[std::size_t(index)];
        try {
            repository.probe = probeBitbucketCommits(service.account(), slot, repositoryRef(repository));
        } catch (const HttpTransportError&) {
            repository.probeFailed = true;
            failures[std::size_t(index)] = std::current_exception();
        } catch (const WaitCancelled&) {
            // The rows stop here, however many after it came back.
            waitCancelled[std::size_t(index)] = 1;
        }
    };
    steps.report = [&](int index) {
        ListedRepository& repository = repositories[std::size_t(index)];
        if (waitCancelled[std::size_t(index)]) {
            cancelledAt(index);
            return ItemEnd::last;
        }
        if (failures[std::size_t(index)])
            result.failure = failures[std::size_t(index)];
        const bool complete = repository.complete && !repository.probeFailed;
        ListingRows rows;
        rows.responseKind = HostKind::bitbucket;
        rows.repositories.push_back(std::move(repository));
        arrived(std::move(rows));
        return complete ? ItemEnd::succeeded : ItemEnd::last;
    };
    const BatchEnd end = runBatch(run, clients, steps);
    if (!end.notDone.empty() && result.cancelled.isEmpty())
        cancelledAt(end.notDone.front());
}

} // namespace

ListingResult listAccount(HostingService& service, ServiceClients& clients, RunContext& outer,
                          const RowsArrived& arrived)
{
    PacedRun run(outer, clients, service.account().kind);
    service.startListing();
    ListingResult result;
    HostKind kind = HostKind::unknown;
    int position = 0;
    bool reading = true;                    // no record has ended the rows yet
    std::vector<ListedRepository> unprobed; // bitbucket's, until every page is in
    {
        PageFetcher fetcher(service, run);
        ListingPages pages;
        bool endedByAPage = false;
        while (std::optional<FetchedPage> page = fetcher.next()) {
            const bool added = pages.add(page->answer.body);
            nlohmann::json parsed = pages.takePage();
            JsonText listing = parsed.is_discarded() ? JsonText() : JsonText(std::move(parsed));
            ListingRows rows;
            if (page->number == 1) {
                kind = recognizeKind(listing);
                rows.first = true;
                if (page->answer.status < 200 || page->answer.status >= 300)
                    result.refused = QStringLiteral("listing refused: ") + refusalOf(page->answer);
            }
            if (added && reading)
                reading = readPage(listing.root(), pages.pageRepositories(), kind, position,
                                   kind == HostKind::bitbucket ? unprobed : rows.repositories);
            rows.responseKind = kind;
            if (rows.first || !rows.repositories.empty())
                arrived(std::move(rows));

            if (page->redirected)
                result.cut = kCutAt.arg(page->number) + QStringLiteral("redirected to another address, not followed");
            else if (!added && page->number > 1)
                result.cut = kCutAt.arg(page->number) + (pages.onlyRepeats()
                                                             ? QStringLiteral("it repeats repositories already listed")
                                                             : QStringLiteral("its answer holds no repositories"));
            endedByAPage = page->redirected || !added;
            if (endedByAPage) {
                fetcher.stop();
                break;
            }
        }
        if (!endedByAPage) {
            result.cut = fetcher.end().cut;
            result.cancelled = fetcher.end().cancelled;
            result.failure = fetcher.end().failure;
        }
    }
    service.endListing();
    if (!result.failure)
        probeEach(unprobed, service, clients, run, arrived, result);
    return result;
}

} // namespace repodesk
