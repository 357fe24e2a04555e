#pragma once
// One row of the repository table.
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
};

} // namespace repodesk
