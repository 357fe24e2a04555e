#include "repodesk/engine/listing/listing_pages.h"

#include "repodesk/engine/listing/page_parse.h"

namespace repodesk {

namespace {

using nlohmann::json;

// The repositories of a page: the array itself, or bitbucket's "values" member.
json* repositoriesOf(json& page)
{
    if (page.is_array())
        return &page;
    if (page.is_object()) {
        auto values = page.find("values");
        if (values != page.end() && values->is_array())
            return &*values;
    }
    return nullptr;
}

} // namespace

bool ListingPages::add(const QByteArray& body)
{
    page_ = parsePage(body);
    onlyRepeats_ = false;
    const bool first = first_;
    first_ = false;
    const json* repositories = repositoriesOf(page_);
    pageRepositories_ = repositories ? int(repositories->size()) : 0;
    if (first) {
        firstIsArray_ = page_.is_array();
        firstIsListing_ = repositories != nullptr;
    } else if (!firstIsListing_ || page_.is_array() != firstIsArray_) {
        return false;
    }
    if (!repositories || repositories->empty())
        return false;
    // Only what was kept of each repository is compared: the members the listing reads.
    bool anyNew = false;
    for (const json& repository : *repositories)
        anyNew = listed_.insert(std::hash<json>{}(repository)).second || anyNew;
    if (!anyNew && !first) {
        onlyRepeats_ = true;
        return false;
    }
    return true;
}

} // namespace repodesk
