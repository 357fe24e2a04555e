#pragma once
// A listing's requests made alone: the same addresses, headers and client as repodesk's
// listing of the benchmark's account, with nothing done with the answers.
#include "repodesk/engine/http/http_client.h"

#include <QString>
#include <QStringList>

namespace bench {

struct Requests {
    int count = 0;
    double firstPage = 0; // seconds until the first page was in, the connection made on the way
};

// gitea's pages by number, or github's by its Link header, from base (the account's base address).
Requests requestsAlone(repodesk::HttpClient& client, const QString& base, bool github);

// The given pages with one header, inFlight at once, each at once on a client of its own.
Requests pagesAtOnce(const QStringList& addresses, const QString& header, int inFlight);

} // namespace bench
