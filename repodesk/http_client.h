#pragma once
// One HTTP client of the main window (IdHTTP1 or IdHTTP2) on top of libcurl.
// Settings changed by an operation (custom header list, Accept, User-Agent,
// content type, basic-authentication user and password) stay for later calls.
// HTTP error statuses are returned, never raised; transport failures raise.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace repodesk {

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

struct HttpResponse {
    int status = 0;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // in the order received
    // The value of the first header of that name (case-insensitive); empty if absent.
    QByteArray header(const char* name) const;
};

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

    void setAccept(const QString& value);
    void setUserAgent(const QString& value);
    void setContentType(const QString& value);
    void setBasicAuthentication(bool on);
    void setUsername(const QString& user);
    void setPassword(const QString& password);
    // The CA bundle that verifies servers; empty: the system's authorities.
    // Starts as the CURL_CA_BUNDLE setting.
    void setCaBundle(const QString& path);

    HttpResponse get(const QString& url);
    HttpResponse post(const QString& url, const QByteArray& body);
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

}  // namespace repodesk
