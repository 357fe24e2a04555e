#pragma once
// Whose a file or folder is: folders repodesk keeps for itself and credentials files must be
// the user's, or any other user could put their own in their place.
#include <QFileInfo>

namespace common {

// The file belongs to the user this process runs as. On Windows always true: the per-user
// folders are the user's by their access lists, and a file has no owner id to compare.
bool ownedByUser(const QFileInfo& info);

} // namespace common
