#include "repodesk/engine/accounts/kinds.h"

namespace repodesk {

QString kindWord(const QString& label, const KindOrder& order)
{
    for (const char* word : order)
        if (label.contains(QLatin1String(word)))
            return QString::fromLatin1(word);
    return QStringLiteral("unknown");
}

QString kindName(HostKind kind)
{
    switch (kind) {
    case HostKind::github:
        return QStringLiteral("github");
    case HostKind::gitlab:
        return QStringLiteral("gitlab");
    case HostKind::gitea:
        return QStringLiteral("gitea");
    case HostKind::bitbucket:
        return QStringLiteral("bitbucket");
    case HostKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

HostKind requestKind(const QString& label)
{
    const QString word = kindWord(label, kRequestOrder);
    for (HostKind kind : {HostKind::github, HostKind::gitlab, HostKind::gitea, HostKind::bitbucket})
        if (kindName(kind) == word)
            return kind;
    return HostKind::unknown;
}

HostKind targetKind(const QString& label)
{
    return label.contains(QLatin1String("github")) ? HostKind::github : HostKind::gitea;
}

BitbucketId splitBitbucketId(const QString& id)
{
    const qsizetype comma = id.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {QString(), id};
    return {id.left(comma), id.mid(comma + 1)};
}

} // namespace repodesk
