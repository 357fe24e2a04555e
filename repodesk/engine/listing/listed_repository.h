#pragma once
// One repository of a listing answer as the table and Memo1 show it, read by the field
// map of the answer's kind. A required member that is missing ends the listing: the
// record then holds what was found before it and is not complete.
#include "repodesk/engine/listing/field_map.h"
#include "repodesk/engine/services/service.h"

#include <array>
#include <optional>
#include <utility>

namespace repodesk {

struct ListedRepository {
    int position = 0; // in the answer, from 1
    QString name;
    // Whose it is: github's and gitea's owner.login, gitlab's namespace path, bitbucket's
    // workspace; a listing holds the repositories of the user's organisations and of others too.
    std::optional<QString> owner;
    // The service's own full name: full_name (github, gitea, bitbucket), path_with_namespace (gitlab).
    std::optional<QString> fullName;
    QString slug; // bitbucket: the slug member, or full_name's last segment
    // gitlab: marked for deletion on that day (empty when only its renamed path says so).
    std::optional<QString> markedOn;
    std::optional<bool> empty;         // github's "size", gitlab's and gitea's empty member
    QString emptyShown;                // Label5's text: "true", "false" or the size
    std::optional<CommitsProbe> probe; // bitbucket: the commits answer that marks it
    bool probeFailed = false;          // the commits request failed: the record ends after the name
    std::optional<QString> cloneUrl;
    std::optional<QString> description;
    std::optional<QString> path;
    std::optional<QString> id;
    std::optional<QString> date;
    std::optional<QString> privateShown; // "true"/"false", or the service's visibility word
    bool complete = false;               // every required member was found
};

// The members a record reads besides the field map's: whose it is, its full name, its slug
// and its deletion mark.
inline constexpr std::array<const char*, 7> kOwnerMembers{
    "owner", "full_name", "namespace", "path_with_namespace", "slug", "workspace", "marked_for_deletion_on"};
// Of the objects among them, only these members are read (a github owner carries some twenty).
inline constexpr std::array<std::pair<const char*, const char*>, 4> kOwnerChildren{
    {{"owner", "login"}, {"namespace", "full_path"}, {"namespace", "path"}, {"workspace", "slug"}}};

// The repositories of a listing page of kind's shape: the page itself, or bitbucket's
// "values"; none when the page has no such array.
const nlohmann::json* repositoryList(const nlohmann::json& page, HostKind kind);

// One element of that list read with kind's field names (its position left to the caller);
// none when it has no name.
std::optional<ListedRepository> readListedRepository(const nlohmann::json& element, HostKind kind);

// gitlab renames a project it marks for deletion "<path>-deletion_scheduled-<id>" (its name
// likewise): the text before that suffix, or the text itself when it has none.
QString beforeDeletionSuffix(const QString& name);

// The repository as its per-repository requests name it.
RepositoryRef repositoryRef(const ListedRepository& repository);

// The repository belongs to the account itself (or its answer names no owner).
bool ownedByAccount(const ListedRepository& repository, const Account& account);

} // namespace repodesk
