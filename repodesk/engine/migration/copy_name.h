#pragma once
// The name a migration gives a repository's copy at its first attempt, which is also the
// name a target already holding it would have.
#include "repodesk/engine/migration/migration_run.h"

namespace repodesk {

// gitea's rule for repository names (AlphaDashDot, at most 100).
bool giteaTakes(const QString& name);

// A gitea target takes a name it refuses as the row's path instead, when it takes that.
bool namedAfterPath(const MigrationJob& job, const MigrationItem& item);

// The item's name (or path, as above), after the kind word and a "-" when the job says so.
QString firstCopyName(const MigrationJob& job, const MigrationItem& item);

} // namespace repodesk
