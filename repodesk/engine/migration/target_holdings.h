#pragma once
// What a migration target (its chosen owner) already holds: the names of its listing, to tell
// for each source row whether the copy's first name (firstCopyName) is taken there.
#include "repodesk/engine/migration/migration_run.h"

#include <QSet>
#include <optional>

namespace repodesk {

class TargetHoldings {
public:
    // The target's own account, or its chosen owner, whose repositories count; those of
    // others in the same listing (github's organisations, shared ones) do not.
    explicit TargetHoldings(const Account& target);

    // A repository of the target's listing and whose it is (none: the listing does not say).
    void add(const QString& name, const std::optional<QString>& owner);
    // The target has a repository of the copy's first name (without regard to case, as
    // gitea and github compare names).
    bool holdsCopyOf(const MigrationJob& job, const MigrationItem& item) const;
    int size() const { return int(names_.size()); }

private:
    QString owner_;
    QSet<QString> names_; // lower case
};

} // namespace repodesk
