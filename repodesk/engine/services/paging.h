#pragma once
// Where the services say the next page of a listing is.
#include <QByteArray>
#include <QString>

namespace repodesk {

// The "next" member of a bitbucket page object; empty when there is none.
QString nextMember(const QByteArray& body);

// The address of the entry with rel="next" in a Link header, resolved against the
// address of the request that got it and %-encoded as it is sent; empty when there is none.
QString nextLink(const QByteArray& linkHeader, const QString& requestAddress);

} // namespace repodesk
