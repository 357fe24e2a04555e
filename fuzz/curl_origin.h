#pragma once
// What curl, which sends the requests and with them the token, makes of an address: the
// origin checks of the suite (sameOrigin on QUrl) must agree with it wherever they let a
// request go on.
#include <QString>
#include <string>

namespace fuzz {

// Whether curl, reading address as it reads CURLOPT_URL, finds the scheme, host and port that
// it finds in origin. True when curl cannot read either: then it sends nothing there.
bool curlSeesTheSameOrigin(const QString& address, const QString& origin);

// The scheme curl reads from the address, in lower case; empty when it cannot read it.
std::string curlSchemeOf(const QString& address);

// The address curl reports for a redirect (CURLINFO_REDIRECT_URL) from a request to request
// answered with this Location value; empty when curl cannot make one.
QString curlRedirectTarget(const QString& request, const QByteArray& location);

} // namespace fuzz
