// The next page of a Link header (nextLink), whatever the header: an address without blanks
// or control characters, and when the listing would follow it (the same origin as the page by
// sameOrigin), curl, which sends the request with the token, reads the same scheme, host and
// port from it. The first line of the input is the listing's address, the rest the header.
#include "fuzz/curl_origin.h"
#include "fuzz/text_checks.h"
#include "repodesk/engine/http/http_client.h"
#include "repodesk/engine/services/paging.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [page, header] = fuzz::addressAndRest(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                                     QStringLiteral("https://git.example/api/v4/projects?page=1"));
    // The listing's own address comes from the user's credentials file, as an address.
    if (fuzz::holdsBlankOrControl(page))
        return 0;
    const QString next = repodesk::nextLink(header, page);
    if (fuzz::holdsBlankOrControl(next))
        std::abort();
    if (!next.isEmpty() && repodesk::sameOrigin(next, page) && !fuzz::curlSeesTheSameOrigin(next, page))
        std::abort();
    // The page after it, read from the next page's own header, is judged against the listing's address.
    const QString after = repodesk::nextLink(header, next);
    if (!after.isEmpty() && repodesk::sameOrigin(after, page) && !fuzz::curlSeesTheSameOrigin(after, page))
        std::abort();
    return 0;
}
