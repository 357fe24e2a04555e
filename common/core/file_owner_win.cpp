#include "common/core/file_owner.h"

namespace common {

bool ownedByUser(const QFileInfo&)
{
    return true;
}

} // namespace common
