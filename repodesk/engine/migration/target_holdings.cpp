#include "repodesk/engine/migration/target_holdings.h"

#include "repodesk/engine/migration/copy_name.h"

namespace repodesk {

TargetHoldings::TargetHoldings(const Account& target) : owner_(target.owner ? target.owner->name : target.id) {}

void TargetHoldings::add(const QString& name, const std::optional<QString>& owner)
{
    if (!owner || owner->compare(owner_, Qt::CaseInsensitive) == 0)
        names_.insert(name.toLower());
}

bool TargetHoldings::holdsCopyOf(const MigrationJob& job, const MigrationItem& item) const
{
    return names_.contains(firstCopyName(job, item).toLower());
}

} // namespace repodesk
