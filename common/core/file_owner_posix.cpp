#include "common/core/file_owner.h"

#include <unistd.h>

namespace common {

bool ownedByUser(const QFileInfo& info)
{
    return info.ownerId() == geteuid();
}

} // namespace common
