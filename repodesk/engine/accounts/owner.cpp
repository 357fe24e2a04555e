#include "repodesk/engine/accounts/owner.h"

namespace repodesk {

QString ownerKindWord(OwnerKind kind)
{
    switch (kind) {
    case OwnerKind::organization:
        return QStringLiteral("organization");
    case OwnerKind::group:
        return QStringLiteral("group");
    case OwnerKind::workspace:
        return QStringLiteral("workspace");
    case OwnerKind::user:
        break;
    }
    return QStringLiteral("user");
}

} // namespace repodesk
