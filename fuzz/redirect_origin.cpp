// The redirect rule of the HTTP client, whatever the Location value: a redirect that
// sameOrigin lets the client follow (with the token and the body) leads, as curl reads the
// address it is then given, to the request's own scheme, host and port, and never from https
// to http. The first line of the input is the request's address, the rest the Location value.
#include "fuzz/curl_origin.h"
#include "fuzz/text_checks.h"
#include "repodesk/engine/http/http_client.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto [request, location] = fuzz::addressAndRest(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                                    QStringLiteral("https://git.example:8443/api/v4/projects?page=2"));
    // The request's address is the account's (the user's own) or a redirect curl reported.
    if (fuzz::holdsBlankOrControl(request))
        return 0;
    // curl takes a header's value up to its line end, without the blanks around it.
    for (const char end : {'\r', '\n', '\0'})
        if (const qsizetype at = location.indexOf(end); at >= 0)
            location.truncate(at);
    location = location.trimmed();
    const QString target = fuzz::curlRedirectTarget(request, location);
    if (target.isEmpty() || !repodesk::sameOrigin(target, request))
        return 0;
    if (!fuzz::curlSeesTheSameOrigin(target, request))
        std::abort();
    if (request.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) &&
        !target.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        std::abort();
    return 0;
}
