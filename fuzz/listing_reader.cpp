#include "fuzz/listing_reader.h"

namespace fuzz {
namespace {

using repodesk::HostKind;
using repodesk::JsonText;
using repodesk::Role;

// Every value is converted as the listing converts it, so a value that cannot be
// read shows up here rather than in the window.
bool readRepository(JsonText& listing, HostKind kind, int i)
{
    const QString prefix = repodesk::elementPrefix(kind, i);
    auto find = [&](Role role) { return listing.Find(prefix + repodesk::fieldName(kind, role)); };
    if (!find(Role::name))
        return false;
    listing.asText();
    if (kind != HostKind::bitbucket && find(Role::empty)) {
        if (repodesk::fieldName(kind, Role::empty).contains(QLatin1String("empty")))
            listing.asBool();
        else
            listing.asInt();
    }
    if (!find(Role::clone_url))
        return false;
    listing.asText();
    if (!find(Role::description))
        return false;
    listing.asText();
    if (kind != HostKind::bitbucket && find(Role::path))
        listing.asText();
    if (kind != HostKind::bitbucket && find(Role::id))
        listing.asInt();
    if (!find(Role::date))
        return false;
    listing.asText();
    if (!find(Role::isPrivate))
        return false;
    if (kind == HostKind::gitea || kind == HostKind::bitbucket)
        listing.asBool();
    else
        listing.asText();
    return find(Role::clone_url);
}

}  // namespace

int readRepositories(JsonText& listing, HostKind kind)
{
    int i = 0;
    while (readRepository(listing, kind, i))
        ++i;
    return i;
}

}  // namespace fuzz
