// Placeholder until the libcurl client lands.
#include "repodesk/http_client.h"

namespace repodesk {

struct HttpClient::State {
    QStringList headers;
};

QByteArray HttpResponse::header(const char*) const { return {}; }
HttpClient::HttpClient(QString, bool) : state_(std::make_unique<State>()) {}
HttpClient::~HttpClient() = default;
void HttpClient::clearCustomHeaders() {}
void HttpClient::addCustomHeader(const QString&) {}
const QStringList& HttpClient::customHeaders() const { return state_->headers; }
void HttpClient::setAccept(const QString&) {}
void HttpClient::setUserAgent(const QString&) {}
void HttpClient::setContentType(const QString&) {}
void HttpClient::setBasicAuthentication(bool) {}
void HttpClient::setUsername(const QString&) {}
void HttpClient::setPassword(const QString&) {}
HttpResponse HttpClient::get(const QString&) { return {}; }
HttpResponse HttpClient::post(const QString&, const QByteArray&) { return {}; }
HttpResponse HttpClient::put(const QString&, const QByteArray&) { return {}; }
HttpResponse HttpClient::del(const QString&) { return {}; }
void HttpClient::disconnect() {}
int HttpClient::responseCode() const { return 0; }

}  // namespace repodesk
