#pragma once
// The pages of one listing answer as they arrive.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace repodesk {

// The pages of one listing as they arrive: arrays (github, gitlab, gitea), or bitbucket
// page objects whose "values" hold the repositories. Each page is parsed keeping only the
// members the listing reads. The first page is kept whatever it holds (an error object,
// text that does not parse), so the kind is recognised from it.
class ListingPages {
public:
    // Adds one page; false when the page adds no repository (not a listing page, an
    // empty page, the first page was no listing, or every repository on it was listed
    // already), so the listing should end there.
    bool add(const QByteArray& body);
    // True when the last page added was refused because it only repeated repositories:
    // a server announcing the same page again would otherwise be fetched for ever.
    bool onlyRepeats() const { return onlyRepeats_; }
    // The number of repositories on the last page added.
    int pageRepositories() const { return pageRepositories_; }
    // The last page added, handed over without copying; a discarded value when it did not parse.
    nlohmann::json takePage() { return std::move(page_); }

private:
    nlohmann::json page_;
    bool first_ = true;
    bool firstIsArray_ = false;
    bool firstIsListing_ = false;
    bool onlyRepeats_ = false;
    int pageRepositories_ = 0;
    std::unordered_set<std::size_t> listed_; // hashes of the repositories added so far
};

} // namespace repodesk
