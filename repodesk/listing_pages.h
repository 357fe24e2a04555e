#pragma once
// The pages of one listing answer joined into one JSON value, and the next-page
// links that the services give.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace repodesk {

// Joins page bodies: arrays (github, gitlab, gitea) into one array; bitbucket page
// objects into the first page's object, whose "values" then holds every page's values.
// The first page is kept whatever it holds (an error object, text that does not
// parse), so the kind is recognised from it as from a one-page answer.
class ListingPages {
public:
    // Adds one page; false when the page adds no repository (not a listing page, an
    // empty page, the first page was no listing, or every repository on it was listed
    // already), so the paging should stop.
    bool add(const QByteArray& body);
    // True when the last page added was refused because it only repeated repositories:
    // a server announcing the same page again would otherwise be fetched for ever.
    bool onlyRepeats() const { return onlyRepeats_; }
    // The joined pages; a discarded value when the first page did not parse.
    const nlohmann::json& joined() const { return joined_; }
    // Hands the joined pages over without copying them.
    nlohmann::json take() { return std::move(joined_); }
    // The next-page address of the last page added as a bitbucket page object; empty if none.
    QString bitbucketNext() const { return bitbucketNext_; }

private:
    nlohmann::json joined_;
    bool first_ = true;
    bool onlyRepeats_ = false;
    QString bitbucketNext_;
    std::unordered_set<std::size_t> listed_; // hashes of the repositories joined so far
};

// The address of the entry with rel="next" in a Link header, resolved against the
// address of the request that got it; empty when there is none.
QString nextLink(const QByteArray& linkHeader, const QString& requestAddress);

}  // namespace repodesk
