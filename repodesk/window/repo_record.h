#pragma once
// One row of the repository table.
#include "repodesk/engine/services/service.h"

#include <QString>
#include <optional>

namespace repodesk {

struct RepoRecord {
    QString caption; // position in the listing answer, from 1
    QString name;
    QString clone_url;
    QString description;
    QString path; // empty when the answer gave none
    QString id;   // decimal text; empty when the answer gave none
    std::optional<bool> empty;
    QString owner;                   // whose it is, as the answer names it; empty when it does not
    QString slug;                    // bitbucket's
    std::optional<QString> markedOn; // gitlab: marked for deletion on that day

    RepositoryRef ref() const { return {name, owner, path, slug, id}; }
};

} // namespace repodesk
