/*
 * Replays a listing's page requests with a bare client and drops the answers, which gives a floor
 * to compare the real listing with. One path follows the pages in sequence on the caller's client;
 * the other spreads a known list of addresses over several threads.
 */
#include "bench/listing/requests_alone.h"

#include "repodesk/engine/services/paging.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace bench {

Requests requestsAlone(repodesk::HttpClient& client, const QString& base, bool github)
{
    const auto start = std::chrono::steady_clock::now();
    // The client is the caller's and may still carry headers from earlier use.
    client.clearCustomHeaders();
    Requests requests;
    auto counted = [&] {
        if (++requests.count == 1)
            requests.firstPage = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    if (!github) {
        client.addCustomHeader("Authorization: token token-gitea");
        for (int page = 1;; ++page) {
            const repodesk::HttpResponse answer =
                client.get(base + "/user/repos?page=" + QString::number(page) + "&limit=50");
            counted();
            if (!answer.header("Link").contains("rel=\"next\""))
                break;
        }
    } else {
        client.addCustomHeader("Authorization: bearer token-github");
        for (QString address = base + "/user/repos?per_page=100"; !address.isEmpty();) {
            address = repodesk::nextLink(client.get(address).header("Link"), address);
            counted();
        }
    }
    client.disconnect();
    return requests;
}

Requests pagesAtOnce(const QStringList& addresses, const QString& header, int inFlight)
{
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < inFlight; ++thread)
        threads.emplace_back([&] {
            repodesk::HttpClient client(QStringLiteral("IdHTTP1"), false);
            client.addCustomHeader(header);
            // The shared counter hands each index to exactly one thread. Each thread stops on its
            // first index past the end, so 200 pages on 4 threads leave it at 204.
            for (int page = next++; page < addresses.size(); page = next++)
                client.get(addresses[page]);
        });
    for (std::thread& thread : threads)
        thread.join();
    return {int(addresses.size()), 0};
}

} // namespace bench
