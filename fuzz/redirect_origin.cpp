// The redirect rule of the HTTP client, whatever the Location value: a redirect that
// sameOrigin lets the client follow (with the token and the body) leads, as curl reads the
// address it is then given, to the request's own scheme, host and port, and never from https
// to http. The first line of the input is the request's address, the rest the Location value.
#include "fuzz/curl_origin.h"
#include "repodesk/engine/http/http_client.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QString request = lineEnd < 0 ? QStringLiteral("https://git.example:8443/api/v4/projects?page=2")
                                        : QString::fromUtf8(input.left(lineEnd));
    // The request's address is the account's (the user's own) or a redirect curl reported.
    for (const QChar c : request)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return 0;
    // curl takes a header's value up to its line end, without the blanks around it.
    QByteArray location = lineEnd < 0 ? input : input.mid(lineEnd + 1);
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
