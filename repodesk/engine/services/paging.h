#pragma once
// Where the services say the next page of a listing is.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace repodesk {

// The "next" member of a bitbucket page object; empty when there is none.
QString nextMember(const QByteArray& body);

// The last page's number of a bitbucket page object, from its "size" and "pagelen" members;
// 0 when it lacks one (bitbucket leaves "size" out where counting costs too much).
int lastPageMember(const QByteArray& body);

// The address of the entry with rel="<relation>" (rel="next") in a Link header, resolved
// against the address of the request that got it and %-encoded as it is sent; empty when there
// is none.
QString relationLink(const QByteArray& linkHeader, const QString& relation, const QString& requestAddress);
QString nextLink(const QByteArray& linkHeader, const QString& requestAddress);

// The number of an address's "page" query item; 0 when it has none.
int pageNumberOf(const QString& address);

// The addresses of pages nextNumber + 1 to last: next, the address of page nextNumber, with
// its page number changed; none when next does not hold that number.
QStringList numberedPagesAfter(const QString& next, int nextNumber, int last);

} // namespace repodesk
