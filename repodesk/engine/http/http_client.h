#pragma once
// One HTTP client of the main window (IdHTTP1 or IdHTTP2) on top of libcurl.
// Settings changed by an operation (custom header list, Accept, User-Agent,
// content type, basic-authentication user and password) stay for later calls.
// HTTP error statuses are returned, never raised; transport failures raise.
// Every answer is treated as hostile: bounded in size and time, and redirects are
// followed only where the token may go.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace repodesk {

class RequestGate;

// A transport failure: name lookup, refused or dropped connection, TLS, time-out.
// className() names what failed; memo lines show className() + ":" + what().
class HttpTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char* className() const { return "HttpTransportError"; }
};
class HttpConnectError : public HttpTransportError {
public:
    using HttpTransportError::HttpTransportError;
    const char* className() const override { return "HttpConnectError"; }
};
class HttpTlsError : public HttpTransportError {
public:
    using HttpTransportError::HttpTransportError;
    const char* className() const override { return "HttpTlsError"; }
};
class HttpTimeoutError : public HttpTransportError {
public:
    using HttpTransportError::HttpTransportError;
    const char* className() const override { return "HttpTimeoutError"; }
};
class HttpAnswerTooLargeError : public HttpTransportError {
public:
    using HttpTransportError::HttpTransportError;
    const char* className() const override { return "HttpAnswerTooLargeError"; }
};

// What one request may take before it is given up as a transport failure.
struct HttpLimits {
    // Header and body bytes of one answer: far above a page of the largest listing.
    qint64 answerBytes = qint64(64) << 20;
    // The whole request, redirects included, however steadily the bytes arrive.
    std::chrono::milliseconds total = std::chrono::minutes(5);
    // Give up when fewer than 1 byte/s arrive for this long; 0: no such rule.
    std::chrono::seconds stall = std::chrono::seconds(60);
};

// True when the two addresses have the same scheme, host and port: the only place a
// request carrying a token may be sent on to.
bool sameOrigin(const QString& address1, const QString& address2);

struct HttpResponse {
    int status = 0;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // in the order received
    // The value of the first header of that name (case-insensitive); empty if absent.
    QByteArray header(const char* name) const;
};

// One header line of an answer as curl hands it over (its line end included) into headers:
// "Name: value" becomes a header, name and value trimmed; a status line ("HTTP/...") starts a
// new answer, so after an interim one (100 Continue) only the last answer's headers stay.
void takeHeaderLine(std::vector<std::pair<QByteArray, QByteArray>>& headers, QByteArrayView line);

class HttpClient {
public:
    // name: "IdHTTP1" or "IdHTTP2", used in the traffic log.
    // basicAuthByDefault: IdHTTP2 starts with basic authentication switched on.
    HttpClient(QString name, bool basicAuthByDefault);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Custom header lines, each a whole "Name: value" text, sent unchanged.
    void clearCustomHeaders();
    void addCustomHeader(const QString& line);
    const QStringList& customHeaders() const;

    // The Accept value both clients start with: HTML, XML and "*/*".
    static const QString& defaultAccept();
    void setAccept(const QString& value);
    void setUserAgent(const QString& value);
    void setContentType(const QString& value);
    void setBasicAuthentication(bool on);
    void setUsername(const QString& user);
    void setPassword(const QString& password);
    // The CA bundle that verifies servers; empty: the system's authorities.
    // Starts as the CURL_CA_BUNDLE setting.
    void setCaBundle(const QString& path);
    // The limits of every later call (tests shorten them).
    void setLimits(const HttpLimits& limits);
    const HttpLimits& limits() const;
    // Asked before each request and after its answer (a run's pacing and rate-limit waits);
    // nullptr: none. What it raises goes through the call.
    void setGate(RequestGate* gate);
    RequestGate* gate() const;
    // Every setting above (custom lines, Accept, User-Agent, content type, basic
    // authentication, CA bundle, limits, gate) as other's; the connection stays its own.
    void copySettings(const HttpClient& other);

    // A redirect is followed only to the same scheme, host and port (303, and 301/302
    // after a POST, as a GET); any other redirect is the answer.
    HttpResponse get(const QString& url);
    HttpResponse post(const QString& url, const QByteArray& body);
    // This one call under other limits: for requests the server answers only when its work is done.
    HttpResponse post(const QString& url, const QByteArray& body, const HttpLimits& limits);
    HttpResponse put(const QString& url, const QByteArray& body);
    HttpResponse del(const QString& url);

    // Closes the connection kept open for the next call.
    void disconnect();
    // Status code of the last answer received (0 before any, and after a transport failure).
    int responseCode() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace repodesk
