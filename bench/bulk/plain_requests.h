#pragma once
// The baselines of the bulk benchmark: the same requests as repodesk's, sent by a plain
// client that does nothing with the answers, one after another or several at once (each
// client on a connection of its own).
#include "repodesk/engine/http/http_client.h"

#include <QStringList>
#include <functional>

namespace bench {

struct PlainRequests {
    QStringList headerLines; // the custom lines every request carries
    QString userAgent;       // empty: the client's own
    repodesk::HttpLimits limits;
};

// Seconds for count requests, inFlight at a time; request(client, i) sends the i-th.
double timedRequests(const PlainRequests& settings, int count, int inFlight,
                     const std::function<void(repodesk::HttpClient&, int)>& request);

// Seconds for a listing's pages from first, each next page by the Link header.
double timedListing(const PlainRequests& settings, const QString& first);

} // namespace bench
