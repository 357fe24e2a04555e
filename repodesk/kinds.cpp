/*
 * Plain text matching that finds a service word in an account label and cuts a bitbucket id in two
 * at its comma.
 */
#include "repodesk/kinds.h"

namespace repodesk {

// The earliest word of order that occurs in label wins, so order decides for a label holding two;
// case counts.
QString kindWord(const QString& label, const KindOrder& order)
{
    for (const char* word : order)
        if (label.contains(QLatin1String(word)))
            return QString::fromLatin1(word);
    return QStringLiteral("unknown");
}

// Only the first comma cuts: "a,b,c" gives "a" and "b,c". Without a comma the first part is empty.
BitbucketId splitBitbucketId(const QString& id)
{
    const qsizetype comma = id.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {QString(), id};
    return {id.left(comma), id.mid(comma + 1)};
}

}  // namespace repodesk
