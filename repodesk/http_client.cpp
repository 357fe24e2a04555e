// The two HTTP clients of the main window on libcurl's easy interface. Every call
// sets all options from the client's own settings, so what an operation changed
// stays for the next call; the handle itself keeps the open connection between calls.
#include "repodesk/http_client.h"

#include "common/settings.h"
#include "repodesk/traffic_log.h"

#include <curl/curl.h>

namespace repodesk {
namespace {

const QString kDefaultAccept = QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
const QString kDefaultUserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");
// Fail a connection that cannot be made in this time, and a transfer that stalls for
// this long, instead of freezing the window for ever.
constexpr long kConnectTimeoutSeconds = 20;
constexpr long kStallSeconds = 60;

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlHandleDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

QString headerName(const QString& line) { return line.section(QLatin1Char(':'), 0, 0).trimmed(); }

[[noreturn]] void raiseTransportError(CURLcode code, const char* detail)
{
    const std::string message = detail[0] ? detail : curl_easy_strerror(code);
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

}  // namespace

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

    // The call under way.
    HttpResponse response;
    QByteArray maskedBody;  // the request body as the log shows it
    qsizetype bodyLogged = 0;
    char errorText[CURL_ERROR_SIZE] = {};

    // The handle goes first: closing its connection still reports to the log.
    ~State() { handle.reset(); }

    void openHandle()
    {
        static const CurlGlobal global;
        CurlHandle fresh(curl_easy_init());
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

        curl_slist* list = nullptr;
        for (const QString& line : lines) {
            curl_slist* longer = curl_slist_append(list, line.toUtf8().constData());
            if (!longer) {
                curl_slist_free_all(list);
                throw HttpTransportError("Out of memory for header lines");
            }
            list = longer;
        }
        return HeaderList(list);
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        static_cast<State*>(self)->response.body.append(data, static_cast<qsizetype>(size * count));
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto& headers = static_cast<State*>(self)->response.headers;
        const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
        if (line.startsWith("HTTP/"))
            headers.clear();  // a new answer: after a redirect only the last one counts
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        return size * count;
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* state = static_cast<State*>(self);
        const QByteArrayView block(data, static_cast<qsizetype>(size));
        switch (type) {
        case CURLINFO_TEXT:
            logTraffic(state->name, TrafficDirection::status, block);
            break;
        case CURLINFO_HEADER_OUT:
            state->bodyLogged = 0;  // a redirect sends the body again from its start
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
        default:  // encrypted TLS records say nothing readable
            break;
        }
        return 0;
    }

    HttpResponse perform(const char* method, const QString& url, const QByteArray* body)
    {
        CURL* h = handle.get();
        // Resetting keeps the open connection and the TLS session, only the options go.
        curl_easy_reset(h);
        const HeaderList headers = headerList();
        const QByteArray address = url.toUtf8();
        const QByteArray user = username.toUtf8();
        const QByteArray secret = password.toUtf8();
        const QByteArray caFile = caBundle.toLocal8Bit();

        curl_easy_setopt(h, CURLOPT_URL, address.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);

        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!caBundle.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
            curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        }

        if (basicAuthentication && !(username.isEmpty() && password.isEmpty())) {
            // Basic only, so the header goes out with the first request without a challenge.
            curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, secret.constData());
        }

        if (body) {
            if (qstrcmp(method, "POST") == 0)
                curl_easy_setopt(h, CURLOPT_POST, 1L);
            else
                curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->constData());
            maskedBody = maskCredentials(*body);
        } else {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
            if (qstrcmp(method, "GET") != 0)
                curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
            maskedBody.clear();
        }
        bodyLogged = 0;

        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &State::onBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &State::onHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &State::onDebug);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
        // Traffic reaches the debug callback only while the log is switched on.
        curl_easy_setopt(h, CURLOPT_VERBOSE, lcHttp().isDebugEnabled() ? 1L : 0L);
        errorText[0] = '\0';
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

        response = HttpResponse();
        responseCode = 0;
        const CURLcode result = curl_easy_perform(h);
        // The handle must not point at these locals or at the error buffer after the call.
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
        if (result != CURLE_OK) {
            const std::string detail = errorText;
            response = HttpResponse();
            raiseTransportError(result, detail.c_str());
        }
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        responseCode = static_cast<int>(status);
        response.status = responseCode;
        return std::move(response);
    }
};

HttpClient::HttpClient(QString name, bool basicAuthByDefault) : state_(std::make_unique<State>())
{
    state_->name = std::move(name);
    state_->basicAuthentication = basicAuthByDefault;
    state_->openHandle();
}

HttpClient::~HttpClient() = default;

void HttpClient::clearCustomHeaders() { state_->customHeaders.clear(); }

void HttpClient::addCustomHeader(const QString& line)
{
    // A line break inside a value would start a header line of its own.
    QString oneLine = line;
    oneLine.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    state_->customHeaders << oneLine;
}

const QStringList& HttpClient::customHeaders() const { return state_->customHeaders; }
void HttpClient::setAccept(const QString& value) { state_->accept = value; }
void HttpClient::setUserAgent(const QString& value) { state_->userAgent = value; }
void HttpClient::setContentType(const QString& value) { state_->contentType = value; }
void HttpClient::setBasicAuthentication(bool on) { state_->basicAuthentication = on; }
void HttpClient::setUsername(const QString& user) { state_->username = user; }
void HttpClient::setPassword(const QString& password) { state_->password = password; }
void HttpClient::setCaBundle(const QString& path) { state_->caBundle = path; }

HttpResponse HttpClient::get(const QString& url) { return state_->perform("GET", url, nullptr); }
HttpResponse HttpClient::post(const QString& url, const QByteArray& body) { return state_->perform("POST", url, &body); }
HttpResponse HttpClient::put(const QString& url, const QByteArray& body) { return state_->perform("PUT", url, &body); }
HttpResponse HttpClient::del(const QString& url) { return state_->perform("DELETE", url, nullptr); }

void HttpClient::disconnect()
{
    // A fresh handle: the old one closes its connection as it goes.
    state_->openHandle();
}

int HttpClient::responseCode() const { return state_->responseCode; }

}  // namespace repodesk
