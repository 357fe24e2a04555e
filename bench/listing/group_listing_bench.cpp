// Lists a gitlab group of 10,000 projects (half of them in a subgroup) through the engine's
// listing, as repodesk and repodesk-cli do with the group chosen as the owner (100 pages of
// 100), next to the same HTTP requests made alone with the same client, in turns; then the
// account's own listing of 10,000 projects the same way, to compare. Peak memory at the end.
// Prints figures; asserts nothing.
#include "bench/listing/measures.h"
#include "hostsim/server.h"
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/engine/listing/owners_listing.h"
#include "repodesk/engine/services/paging.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::median;
using bench::peakMegabytes;
using bench::secondsSince;

constexpr int kProjects = 10000;
constexpr int kRuns = 5;

hostsim::Seed seed()
{
    hostsim::SeedAccount account;
    account.kind = hostsim::Kind::Gitlab;
    account.login = "bench";
    account.token = "token-gitlab";
    account.orgs = {"crew"};
    for (int i = 0; i < 2 * kProjects; ++i) {
        hostsim::SeedRepository repository;
        repository.name = "project-" + std::to_string((i * 7919) % (2 * kProjects)); // not in name order
        repository.description = "Project number " + std::to_string(i) + " of the benchmark";
        repository.empty = i % 10 == 0;
        // The first half in the group and its subgroup, the second the user's own.
        if (i < kProjects)
            repository.owner = i % 2 ? "crew/tools" : "crew";
        account.repositories.push_back(repository);
    }
    return {{account}};
}

// The listing's pages from first on, following the Link header, answers left unread.
int requestsAlone(repodesk::HttpClient& client, const QString& first)
{
    client.clearCustomHeaders();
    client.addCustomHeader("PRIVATE-TOKEN: token-gitlab");
    int count = 0;
    for (QString address = first; !address.isEmpty(); ++count)
        address = repodesk::nextLink(client.get(address).header("Link"), address);
    client.disconnect();
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir caDir;
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "repodesk.http.debug=false");
    setenv("CURL_CA_BUNDLE", qPrintable(caDir.path() + "/hostsim-ca.pem"), 1);
    hostsim::Server server(seed(), hostsim::ServerOptions{true, caDir.path().toStdString()});
    server.start();
    QCoreApplication application(argc, argv);

    const repodesk::Account own{"gitlab-bench", QString::fromStdString(server.baseUrl(hostsim::Kind::Gitlab)), "bench",
                                "token-gitlab", repodesk::HostKind::gitlab};
    repodesk::ServiceClients clients;
    repodesk::DirectRun run;
    const repodesk::OwnersListing owners = listOwners(*makeService(own, clients), run);
    const repodesk::Owner* crew = ownerNamed(owners.owners, "crew");
    if (!crew) {
        std::fprintf(stderr, "the group is not among the owners: %s\n", qPrintable(owners.failure));
        return 1;
    }

    std::printf("listing %d gitlab projects over HTTPS through the engine, median of %d runs\n", kProjects, kRuns);
    std::printf("%-16s %6s %9s %11s %10s %7s\n", "listing", "rows", "requests", "engine (s)", "alone (s)", "ratio");
    for (const repodesk::Account& account : {repodesk::accountInOwner(own, *crew), own}) {
        const std::unique_ptr<repodesk::HostingService> service = makeService(account, clients);
        std::vector<double> engine, alone;
        int rows = 0;
        int requests = 0;
        for (int i = 0; i < kRuns; ++i) {
            rows = 0;
            auto start = std::chrono::steady_clock::now();
            listAccount(*service, clients, run,
                        [&](repodesk::ListingRows page) { rows += int(page.repositories.size()); });
            engine.push_back(secondsSince(start));
            start = std::chrono::steady_clock::now();
            requests = requestsAlone(clients.IdHTTP1, service->firstPageAddress());
            alone.push_back(secondsSince(start));
        }
        std::printf("%-16s %6d %9d %11.3f %10.3f %7.2f\n", account.owner ? "group with sub" : "own (users/:id)", rows,
                    requests, median(engine), median(alone), median(engine) / median(alone));
    }
    std::printf("peak memory (ru_maxrss, simulator with 20,000 projects included): %.1f MB\n", peakMegabytes());
    return 0;
}
