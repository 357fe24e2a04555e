#include "bench/listing/requests_alone.h"

#include "repodesk/engine/services/paging.h"

#include <chrono>

namespace bench {

Requests requestsAlone(repodesk::HttpClient& client, const QString& base, bool github)
{
    const auto start = std::chrono::steady_clock::now();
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

} // namespace bench
