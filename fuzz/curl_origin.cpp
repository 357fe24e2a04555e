#include "fuzz/curl_origin.h"

#include <QByteArray>
#include <curl/curl.h>
#include <memory>
#include <optional>
#include <string>

namespace fuzz {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

// As curl reads CURLOPT_URL before a request.
constexpr unsigned int kRequestFlags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME;

Url parsed(const QString& address)
{
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.toUtf8().constData(), kRequestFlags) != CURLUE_OK)
        return nullptr;
    return url;
}

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0)
{
    char* text = nullptr;
    const CURLUcode result = curl_url_get(url, which, &text, flags);
    std::optional<std::string> value;
    if (result == CURLUE_OK && text)
        value = text;
    curl_free(text);
    return value;
}

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> originOf(const QString& address)
{
    const Url url = parsed(address);
    if (!url)
        return std::nullopt;
    const auto scheme = part(url.get(), CURLUPART_SCHEME);
    // The host as curl connects to it: an international name in its ASCII form.
    auto host = part(url.get(), CURLUPART_HOST, CURLU_PUNYCODE);
    if (!host)
        return std::nullopt;
    const auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !port)
        return std::nullopt;
    return Origin{QString::fromStdString(*scheme).toLower().toStdString(),
                  QString::fromStdString(*host).toLower().toStdString(), *port};
}

} // namespace

std::string curlSchemeOf(const QString& address)
{
    const std::optional<Origin> origin = originOf(address);
    return origin ? origin->scheme : std::string();
}

bool curlSeesTheSameOrigin(const QString& address, const QString& origin)
{
    const std::optional<Origin> there = originOf(address);
    const std::optional<Origin> here = originOf(origin);
    return !there || !here || *there == *here;
}

QString curlRedirectTarget(const QString& request, const QByteArray& location)
{
    const Url url = parsed(request);
    // curl resolves the Location value against the request's address, schemes it does not
    // speak included, and reports the result without following it.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, location.constData(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {};
    const auto target = part(url.get(), CURLUPART_URL);
    return target ? QString::fromStdString(*target) : QString();
}

} // namespace fuzz
