#include "repodesk/engine/listing/owners_listing.h"

#include "repodesk/engine/services/owner_pages.h"

#include <QSet>

namespace repodesk {
namespace {

// Far beyond any real membership: 100 pages of 50 to 100 owners each.
constexpr int kOwnerPageCeiling = 100;

bool sameOwner(const Owner& a, const Owner& b)
{
    return a.fullPath.compare(b.fullPath, Qt::CaseInsensitive) == 0;
}

} // namespace

OwnersListing listOwners(HostingService& service, RunContext& run)
{
    const Account& account = service.account();
    OwnersListing listing;
    listing.owners.push_back(ownOwner(account));
    service.startListing();
    const QString first = ownersFirstPage(account);
    QSet<QString> fetched;
    QString address = first;
    for (int number = 1; !address.isEmpty(); ++number) {
        if (run.stopRequested()) {
            listing.failure = QStringLiteral("owners not listed, cancelled");
            break;
        }
        run.progress(number, 0, QStringLiteral("owners, page %1").arg(number));
        fetched.insert(address);
        const Outcome outcome = callService([&] { return service.fetchPage(service.clients(), address); });
        if (!outcome.answered()) {
            listing.failure = QStringLiteral("owners failed: ") + outcome.failureLine;
            break;
        }
        if (!outcome.succeeded()) {
            listing.failure = QStringLiteral("owners refused: ") + outcomeLine(outcome);
            break;
        }
        const OwnerPage page = readOwnerPage(account, outcome.answer, address);
        if (!page.readable) {
            listing.failure = QStringLiteral("owners refused: the answer holds no list");
            break;
        }
        // bitbucket names the record's own workspace among the others.
        for (const Owner& owner : page.owners)
            if (!sameOwner(owner, listing.owners.front()))
                listing.owners.push_back(owner);
        address = page.next;
        const QString cut = QStringLiteral("owners cut after page %1: ").arg(number);
        if (!address.isEmpty() && !sameOrigin(address, first))
            listing.failure = cut + QStringLiteral("the next page is on another address");
        else if (fetched.contains(address))
            listing.failure = cut + QStringLiteral("the next page is one already fetched");
        else if (!address.isEmpty() && number == kOwnerPageCeiling)
            listing.failure = cut + QStringLiteral("the service announces still more pages");
        if (!listing.failure.isEmpty())
            break;
    }
    service.endListing();
    return listing;
}

Account accountInOwner(Account account, const Owner& owner)
{
    if (sameOwner(owner, ownOwner(account)) && (owner.kind == OwnerKind::user || account.kind == HostKind::bitbucket))
        account.owner.reset();
    else
        account.owner = owner;
    return account;
}

const Owner* ownerNamed(const std::vector<Owner>& owners, const QString& text)
{
    for (const Owner& owner : owners)
        if (owner.fullPath.compare(text, Qt::CaseInsensitive) == 0)
            return &owner;
    const Owner* found = nullptr;
    for (const Owner& owner : owners)
        if (owner.name.compare(text, Qt::CaseInsensitive) == 0) {
            if (found)
                return nullptr;
            found = &owner;
        }
    return found;
}

} // namespace repodesk
