#include "repodesk/engine/migration/copy_name.h"

#include <QRegularExpression>

namespace repodesk {

bool giteaTakes(const QString& name)
{
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_.-]{1,100}$"));
    return rule.match(name).hasMatch();
}

bool namedAfterPath(const MigrationJob& job, const MigrationItem& item)
{
    return job.target.kind != HostKind::github && !giteaTakes(item.name) && giteaTakes(item.path);
}

QString firstCopyName(const MigrationJob& job, const MigrationItem& item)
{
    const QString name = namedAfterPath(job, item) ? item.path : item.name;
    return job.prefixed ? job.kindWord + QLatin1Char('-') + name : name;
}

} // namespace repodesk
