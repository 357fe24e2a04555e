// The two HTTP clients of the main window on libcurl's easy interface. Every call
// sets all options from the client's own settings, so what an operation changed
// stays for the next call; the handle itself keeps the open connection between calls.
#include "repodesk/engine/http/http_client.h"

#include "common/core/settings.h"
#include "repodesk/engine/http/curl_library.h"
#include "repodesk/engine/http/request_gate.h"
#include "repodesk/engine/http/traffic_log.h"

#include <QUrl>
#include <new>
#include <string>

namespace repodesk {
namespace {

const QString kDefaultAccept = QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
const QString kDefaultUserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
// Fail a connection that cannot be made in this time instead of freezing the window for ever.
constexpr long kConnectTimeoutSeconds = 20;
constexpr int kMaxRedirects = 20;

struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curlLibrary().easyCleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curlLibrary().slistFreeAll(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

QString headerName(const QString& line)
{
    return line.section(QLatin1Char(':'), 0, 0).trimmed();
}

[[noreturn]] void raiseTransportError(CURLcode code, const char* detail)
{
    const std::string message = detail[0] ? detail : curlLibrary().easyStrerror(code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        throw HttpConnectError(message);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        throw HttpTlsError(message);
    case CURLE_OPERATION_TIMEDOUT:
        throw HttpTimeoutError(message);
    default:
        throw HttpTransportError(message);
    }
}

// "64 MiB" for whole mebibytes, else the bytes.
std::string sizeText(qint64 bytes)
{
    constexpr qint64 mebibyte = qint64(1) << 20;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

void takeHeaderLine(std::vector<std::pair<QByteArray, QByteArray>>& headers, QByteArrayView line)
{
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.startsWith("HTTP/"))
        headers.clear(); // a new answer: after an interim one only the last one counts
    const qsizetype colon = trimmed.indexOf(':');
    if (colon > 0)
        headers.emplace_back(trimmed.first(colon).trimmed().toByteArray(),
                             trimmed.sliced(colon + 1).trimmed().toByteArray());
}

QByteArray HttpResponse::header(const char* name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

struct HttpClient::State {
    QString name;
    CurlHandle handle;

    QStringList customHeaders;
    QString accept = kDefaultAccept;
    QString userAgent = kDefaultUserAgent;
    QString contentType;
    bool basicAuthentication = false;
    QString username;
    QString password;
    QString caBundle = common::caBundlePath();
    int responseCode = 0;

    HttpLimits defaultLimits; // of every call without limits of its own
    RequestGate* gate = nullptr;

    // The call under way.
    HttpLimits limits;
    enum class Abort { none, tooLarge, outOfMemory };
    Abort abort = Abort::none;
    qint64 received = 0;
    HttpResponse response;
    QByteArray maskedBody; // the request body as the log shows it
    qsizetype bodyLogged = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    // The handle goes first: closing its connection still reports to the log.
    ~State() { handle.reset(); }

    void openHandle()
    {
        CurlHandle fresh(curlLibrary().easyInit());
        if (!fresh)
            throw HttpTransportError("Cannot create an HTTP handle");
        handle = std::move(fresh);
    }

    HeaderList headerList() const
    {
        auto hasCustom = [this](const QString& name) {
            for (const QString& line : customHeaders)
                if (headerName(line).compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        QStringList lines;
        auto builtIn = [&](const QString& name, const QString& value) {
            if (!hasCustom(name))
                lines << (value.isEmpty() ? name + QLatin1Char(':') : name + QStringLiteral(": ") + value);
        };
        builtIn(QStringLiteral("Accept"), accept);
        builtIn(QStringLiteral("User-Agent"), userAgent);
        // An empty value keeps curl from adding its form content type to a body.
        builtIn(QStringLiteral("Content-Type"), contentType);
        // No "Expect: 100-continue" round trip before a body.
        builtIn(QStringLiteral("Expect"), QString());
        lines << customHeaders;

        const CurlLibrary& curl = curlLibrary();
        curl_slist* list = nullptr;
        for (const QString& line : lines) {
            curl_slist* longer = curl.slistAppend(list, line.toUtf8().constData());
            if (!longer) {
                curl.slistFreeAll(list);
                throw HttpTransportError("Out of memory for header lines");
            }
            list = longer;
        }
        return HeaderList(list);
    }

    // The answer's bytes so far, headers included, against the cap; false when they would exceed it.
    bool takes(size_t length)
    {
        received += static_cast<qint64>(length);
        if (received <= limits.answerBytes)
            return true;
        abort = Abort::tooLarge;
        return false;
    }

    // Callbacks run inside libcurl's C code: nothing may be thrown through it. Returning
    // less than was given makes curl abort the transfer with CURLE_WRITE_ERROR.
    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* state = static_cast<State*>(self);
        const size_t length = size * count;
        if (!state->takes(length))
            return 0;
        try {
            state->response.body.append(data, static_cast<qsizetype>(length));
        } catch (const std::bad_alloc&) {
            state->abort = Abort::outOfMemory;
            return 0;
        }
        return length;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* state = static_cast<State*>(self);
        const size_t length = size * count;
        if (!state->takes(length))
            return 0;
        try {
            takeHeaderLine(state->response.headers, QByteArrayView(data, static_cast<qsizetype>(length)));
        } catch (const std::bad_alloc&) {
            state->abort = Abort::outOfMemory;
            return 0;
        }
        return length;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* state = static_cast<State*>(self);
        const QByteArrayView block(data, static_cast<qsizetype>(size));
        try {
            switch (type) {
            case CURLINFO_TEXT:
                logTraffic(state->name, TrafficDirection::status, block);
                break;
            case CURLINFO_HEADER_OUT:
                state->bodyLogged = 0; // a body sent again goes from its start
                logTraffic(state->name, TrafficDirection::sent, block);
                break;
            case CURLINFO_DATA_OUT: {
                // The body was masked as a whole, so a secret split across blocks stays hidden.
                const qsizetype from = std::min(state->bodyLogged, state->maskedBody.size());
                const qsizetype length = std::min(block.size(), state->maskedBody.size() - from);
                logTraffic(state->name, TrafficDirection::sent, QByteArrayView(state->maskedBody).sliced(from, length));
                state->bodyLogged += block.size();
                break;
            }
            case CURLINFO_HEADER_IN:
            case CURLINFO_DATA_IN:
                logTraffic(state->name, TrafficDirection::received, block);
                break;
            default: // encrypted TLS records say nothing readable
                break;
            }
        } catch (const std::bad_alloc&) {
            // An entry the log could not take is lost; the transfer goes on.
        }
        return 0;
    }

    // The same request again while the gate asks for it (after a rate limit's wait).
    HttpResponse perform(const char* method, const QString& url, const QByteArray* body, const HttpLimits& callLimits)
    {
        for (int refusals = 0;; ++refusals) {
            if (gate)
                gate->beforeSending(method);
            HttpResponse answer = performFollowing(method, url, body, callLimits);
            if (!gate || !gate->sendAgain(answer, refusals))
                return answer;
        }
    }

    // Follows redirects on the request's own origin only: any other one is the answer,
    // so custom header lines (PRIVATE-TOKEN), basic authentication and bodies never
    // reach another address, nor the same one over plain http.
    HttpResponse performFollowing(const char* method, const QString& url, const QByteArray* body,
                                  const HttpLimits& callLimits)
    {
        limits = callLimits;
        const auto deadline = std::chrono::steady_clock::now() + limits.total;
        QByteArray verb = method;
        QString address = url;
        for (int redirects = 0;; ++redirects) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                throw HttpTimeoutError("No whole answer within " + std::to_string(limits.total.count()) + " ms");
            QString location;
            HttpResponse answer = performOnce(verb.constData(), address, body, left, &location);
            const bool redirect = answer.status >= 300 && answer.status < 400 && !location.isEmpty();
            if (!redirect)
                return answer;
            if (!sameOrigin(location, address)) {
                logTraffic(name, TrafficDirection::status, "Redirect to another scheme, host or port not followed");
                return answer;
            }
            if (redirects == kMaxRedirects)
                throw HttpTransportError("More than " + std::to_string(kMaxRedirects) + " redirects");
            if (answer.status == 303 || ((answer.status == 301 || answer.status == 302) && verb == "POST")) {
                verb = "GET";
                body = nullptr;
            }
            address = location;
        }
    }

    HttpResponse performOnce(const char* method, const QString& url, const QByteArray* body,
                             std::chrono::milliseconds timeLeft, QString* location)
    {
        // The first request opens the handle, loading libcurl.
        if (!handle)
            openHandle();
        const CurlLibrary& curl = curlLibrary();
        CURL* h = handle.get();
        // Resetting keeps the open connection and the TLS session, only the options go.
        curl.easyReset(h);
        const HeaderList headers = headerList();
        const QByteArray address = url.toUtf8();
        const QByteArray user = username.toUtf8();
        const QByteArray secret = password.toUtf8();
        const QByteArray caFile = caBundle.toLocal8Bit();

        curl.easySetopt(h, CURLOPT_URL, address.constData());
        curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 0L); // perform() decides
        curl.easySetopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl.easySetopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
        curl.easySetopt(h, CURLOPT_NOPROXY, "*");
        curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl.easySetopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeLeft.count()));
        if (limits.stall.count() > 0) {
            curl.easySetopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl.easySetopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
        }
        // A declared length over the cap fails before any of the body arrives.
        curl.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.answerBytes));

        curl.easySetopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl.easySetopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl.easySetopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!caBundle.isEmpty()) {
            curl.easySetopt(h, CURLOPT_CAINFO, caFile.constData());
            curl.easySetopt(h, CURLOPT_CAPATH, nullptr);
        }

        if (basicAuthentication && !(username.isEmpty() && password.isEmpty())) {
            // Basic only, so the header goes out with the first request without a challenge.
            curl.easySetopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl.easySetopt(h, CURLOPT_USERNAME, user.constData());
            curl.easySetopt(h, CURLOPT_PASSWORD, secret.constData());
        }

        if (body) {
            if (qstrcmp(method, "POST") == 0)
                curl.easySetopt(h, CURLOPT_POST, 1L);
            else
                curl.easySetopt(h, CURLOPT_CUSTOMREQUEST, method);
            curl.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            curl.easySetopt(h, CURLOPT_POSTFIELDS, body->constData());
            maskedBody = maskCredentials(*body);
        } else {
            curl.easySetopt(h, CURLOPT_HTTPGET, 1L);
            if (qstrcmp(method, "GET") != 0)
                curl.easySetopt(h, CURLOPT_CUSTOMREQUEST, method);
            maskedBody.clear();
        }
        bodyLogged = 0;

        curl.easySetopt(h, CURLOPT_WRITEFUNCTION, &State::onBody);
        curl.easySetopt(h, CURLOPT_WRITEDATA, this);
        curl.easySetopt(h, CURLOPT_HEADERFUNCTION, &State::onHeader);
        curl.easySetopt(h, CURLOPT_HEADERDATA, this);
        curl.easySetopt(h, CURLOPT_DEBUGFUNCTION, &State::onDebug);
        curl.easySetopt(h, CURLOPT_DEBUGDATA, this);
        // Traffic reaches the debug callback only while the log is switched on.
        curl.easySetopt(h, CURLOPT_VERBOSE, trafficLogOn() ? 1L : 0L);
        errorText[0] = '\0';
        curl.easySetopt(h, CURLOPT_ERRORBUFFER, errorText);

        response = HttpResponse();
        responseCode = 0;
        received = 0;
        abort = Abort::none;
        const CURLcode result = curl.easyPerform(h);
        // The handle must not point at these locals or at the error buffer after the call.
        curl.easySetopt(h, CURLOPT_HTTPHEADER, nullptr);
        curl.easySetopt(h, CURLOPT_ERRORBUFFER, nullptr);
        curl.easySetopt(h, CURLOPT_POSTFIELDS, nullptr);
        if (result != CURLE_OK) {
            const std::string detail = errorText;
            response = HttpResponse();
            if (abort == Abort::tooLarge || result == CURLE_FILESIZE_EXCEEDED)
                throw HttpAnswerTooLargeError("The answer is larger than " + sizeText(limits.answerBytes));
            if (abort == Abort::outOfMemory)
                throw HttpTransportError("Out of memory for the answer");
            raiseTransportError(result, detail.c_str());
        }
        long status = 0;
        curl.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
        responseCode = static_cast<int>(status);
        response.status = responseCode;
        const char* redirect = nullptr;
        if (curl.easyGetinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
            *location = QString::fromUtf8(redirect);
        return std::move(response);
    }
};

HttpClient::HttpClient(QString name, bool basicAuthByDefault) : state_(std::make_unique<State>())
{
    state_->name = std::move(name);
    state_->basicAuthentication = basicAuthByDefault;
}

HttpClient::~HttpClient() = default;

void HttpClient::clearCustomHeaders()
{
    state_->customHeaders.clear();
}

void HttpClient::addCustomHeader(const QString& line)
{
    // A line break inside a value would start a header line of its own.
    QString oneLine = line;
    oneLine.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    state_->customHeaders << oneLine;
}

const QStringList& HttpClient::customHeaders() const
{
    return state_->customHeaders;
}
const QString& HttpClient::defaultAccept()
{
    return kDefaultAccept;
}

void HttpClient::setAccept(const QString& value)
{
    state_->accept = value;
}
void HttpClient::setUserAgent(const QString& value)
{
    state_->userAgent = value;
}
void HttpClient::setContentType(const QString& value)
{
    state_->contentType = value;
}
void HttpClient::setBasicAuthentication(bool on)
{
    state_->basicAuthentication = on;
}
void HttpClient::setUsername(const QString& user)
{
    state_->username = user;
}
void HttpClient::setPassword(const QString& password)
{
    state_->password = password;
}
void HttpClient::setCaBundle(const QString& path)
{
    state_->caBundle = path;
}

void HttpClient::setLimits(const HttpLimits& limits)
{
    state_->defaultLimits = limits;
}
const HttpLimits& HttpClient::limits() const
{
    return state_->defaultLimits;
}
void HttpClient::setGate(RequestGate* gate)
{
    state_->gate = gate;
}
RequestGate* HttpClient::gate() const
{
    return state_->gate;
}

void HttpClient::copySettings(const HttpClient& other)
{
    const State& from = *other.state_;
    State& to = *state_;
    to.customHeaders = from.customHeaders;
    to.accept = from.accept;
    to.userAgent = from.userAgent;
    to.contentType = from.contentType;
    to.basicAuthentication = from.basicAuthentication;
    to.username = from.username;
    to.password = from.password;
    to.caBundle = from.caBundle;
    to.defaultLimits = from.defaultLimits;
    to.gate = from.gate;
}

HttpResponse HttpClient::get(const QString& url)
{
    return state_->perform("GET", url, nullptr, state_->defaultLimits);
}
HttpResponse HttpClient::post(const QString& url, const QByteArray& body)
{
    return state_->perform("POST", url, &body, state_->defaultLimits);
}
HttpResponse HttpClient::post(const QString& url, const QByteArray& body, const HttpLimits& limits)
{
    return state_->perform("POST", url, &body, limits);
}
HttpResponse HttpClient::put(const QString& url, const QByteArray& body)
{
    return state_->perform("PUT", url, &body, state_->defaultLimits);
}
HttpResponse HttpClient::del(const QString& url)
{
    return state_->perform("DELETE", url, nullptr, state_->defaultLimits);
}

void HttpClient::disconnect()
{
    // The old handle closes its connection as it goes; the next request opens a fresh one.
    state_->handle.reset();
}

int HttpClient::responseCode() const
{
    return state_->responseCode;
}

bool sameOrigin(const QString& address1, const QString& address2)
{
    const QUrl url1(address1);
    const QUrl url2(address2);
    const int defaultPort = url1.scheme() == QLatin1String("https") ? 443 : 80;
    return !url1.host().isEmpty() && url1.scheme() == url2.scheme() &&
           url1.host().compare(url2.host(), Qt::CaseInsensitive) == 0 &&
           url1.port(defaultPort) == url2.port(defaultPort);
}

} // namespace repodesk
