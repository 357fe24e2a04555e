// The field names of each service's listing answer, and recognising the service from
// the answer's shape.
#include "repodesk/engine/listing/field_map.h"

#include <array>

namespace repodesk {
namespace {

constexpr int kRoleCount = 8;
constexpr int kKindCount = 5;

// One row per role, one column per kind: github, gitlab, gitea, bitbucket, unknown.
// The unknown kind has no names, so every one of its paths ends in "." and is not found.
constexpr std::array<std::array<const char*, kKindCount>, kRoleCount> kFieldMap{{
    {"name", "name", "name", "name", ""},
    {"description", "description", "description", "description", ""},
    {"created_at", "created_at", "created_at", "created_on", ""},
    {"visibility", "visibility", "private", "is_private", ""},
    {"clone_url", "http_url_to_repo", "clone_url", "links.clone[0].href", ""},
    {"id", "id", "id", "id", ""},
    {"path", "path", "path", "path", ""},
    {"size", "empty_repo", "empty", "", ""},
}};

} // namespace

QString fieldName(HostKind kind, Role role)
{
    return QString::fromLatin1(kFieldMap[static_cast<int>(role)][static_cast<int>(kind)]);
}

const JsonPath& fieldPath(HostKind kind, Role role)
{
    static const std::vector<JsonPath> paths = [] {
        std::vector<JsonPath> all;
        for (int row = 0; row < kRoleCount; ++row)
            for (int column = 0; column < kKindCount; ++column)
                all.emplace_back(fieldName(static_cast<HostKind>(column), static_cast<Role>(row)));
        return all;
    }();
    return paths[std::size_t(static_cast<int>(role) * kKindCount + static_cast<int>(kind))];
}

HostKind recognizeKind(JsonText& listing)
{
    // github answers carry "clone_url" too, so github is tested before gitea.
    if (listing.Find(QStringLiteral("[0].blobs_url")))
        return HostKind::github;
    if (listing.Find(QStringLiteral("[0].http_url_to_repo")))
        return HostKind::gitlab;
    if (listing.Find(QStringLiteral("values[0].scm")))
        return HostKind::bitbucket;
    if (listing.Find(QStringLiteral("[0].clone_url")))
        return HostKind::gitea;
    return HostKind::unknown;
}

} // namespace repodesk
