#include "bench/bulk/plain_requests.h"

#include "repodesk/engine/services/paging.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace bench {

namespace {

std::unique_ptr<repodesk::HttpClient> plainClient(const PlainRequests& settings)
{
    auto client = std::make_unique<repodesk::HttpClient>(QStringLiteral("plain"), false);
    for (const QString& line : settings.headerLines)
        client->addCustomHeader(line);
    if (!settings.userAgent.isEmpty())
        client->setUserAgent(settings.userAgent);
    client->setLimits(settings.limits);
    return client;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

double timedRequests(const PlainRequests& settings, int count, int inFlight,
                     const std::function<void(repodesk::HttpClient&, int)>& request)
{
    std::vector<std::unique_ptr<repodesk::HttpClient>> clients;
    for (int i = 0; i < inFlight; ++i)
        clients.push_back(plainClient(settings));
    std::atomic<int> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (auto& client : clients)
        threads.emplace_back([&, http = client.get()] {
            for (int i = next++; i < count; i = next++)
                request(*http, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    return secondsSince(start);
}

double timedListing(const PlainRequests& settings, const QString& first)
{
    const std::unique_ptr<repodesk::HttpClient> client = plainClient(settings);
    const auto start = std::chrono::steady_clock::now();
    for (QString address = first; !address.isEmpty();)
        address = repodesk::nextLink(client->get(address).header("Link"), address);
    return secondsSince(start);
}

} // namespace bench
