#pragma once
// One repository of a listing answer as the table and Memo1 show it, read by the field
// map of the answer's kind. A required member that is missing ends the listing: the
// record then holds what was found before it and is not complete.
#include "repodesk/engine/listing/field_map.h"
#include "repodesk/engine/services/service.h"

#include <optional>

namespace repodesk {

struct ListedRepository {
    int position = 0; // in the answer, from 1
    QString name;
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

// The repositories of a listing page of kind's shape: the page itself, or bitbucket's
// "values"; none when the page has no such array.
const nlohmann::json* repositoryList(const nlohmann::json& page, HostKind kind);

// One element of that list read with kind's field names (its position left to the caller);
// none when it has no name.
std::optional<ListedRepository> readListedRepository(const nlohmann::json& element, HostKind kind);

} // namespace repodesk
