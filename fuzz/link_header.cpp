// The next page of a Link header (nextLink), whatever the header: an address without blanks
// or control characters, and when the listing would follow it (the same origin as the page by
// sameOrigin), curl, which sends the request with the token, reads the same scheme, host and
// port from it. The first line of the input is the listing's address, the rest the header.
#include "fuzz/curl_origin.h"
#include "repodesk/engine/http/http_client.h"
#include "repodesk/engine/services/paging.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QString page = lineEnd < 0 ? QStringLiteral("https://git.example/api/v4/projects?page=1")
                                     : QString::fromUtf8(input.left(lineEnd));
    // The listing's own address comes from the user's credentials file, as an address.
    for (const QChar c : page)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return 0;
    const QByteArray header = lineEnd < 0 ? input : input.mid(lineEnd + 1);
    const QString next = repodesk::nextLink(header, page);
    for (const QChar c : next)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            std::abort();
    if (!next.isEmpty() && repodesk::sameOrigin(next, page) && !fuzz::curlSeesTheSameOrigin(next, page))
        std::abort();
    // The page after it, read from the next page's own header, is judged against the listing's address.
    const QString after = repodesk::nextLink(header, next);
    if (!after.isEmpty() && repodesk::sameOrigin(after, page) && !fuzz::curlSeesTheSameOrigin(after, page))
        std::abort();
    return 0;
}
