#include "repodesk/engine/services/request_bodies.h"

#include "repodesk/engine/http/request_text.h"

#include <algorithm>

namespace repodesk {

QString creationBody(bool isPrivate, const QString& description, const QString& name)
{
    return QStringLiteral("{") +
           (isPrivate ? QStringLiteral("\"private\":true") : QStringLiteral("\"private\":false")) +
           QStringLiteral(",\"description\":\"") + jsonEscaped(description) + QStringLiteral("\"") +
           QStringLiteral(",\"name\":\"") + jsonEscaped(name) + QStringLiteral("\"") + QStringLiteral("}");
}

QString gitlabCreationBody(bool isPrivate, const QString& description, const QString& name, const QString& namespaceId)
{
    QString body = creationBody(isPrivate, description, name);
    body.chop(1);
    body += isPrivate ? QStringLiteral(",\"visibility\":\"private\"") : QStringLiteral(",\"visibility\":\"public\"");
    // The group's number comes from an answer: only digits go into the body as a number.
    if (!namespaceId.isEmpty() &&
        std::all_of(namespaceId.begin(), namespaceId.end(), [](QChar c) { return c.isDigit(); }))
        body += QStringLiteral(",\"namespace_id\":") + namespaceId;
    return body + QLatin1Char('}');
}

QString bitbucketCreationBody(bool isPrivate, const QString& description)
{
    return (isPrivate ? QStringLiteral("{\"is_private\":true,")
                      : QStringLiteral("{\"scm\":\"git\",\"is_private\":false,")) +
           QStringLiteral("\"description\":\"") + jsonEscaped(description) + QStringLiteral("\"}");
}

QString giteaMigrationBody(const SourceCredentials& source, const QString& cloneUrl, const QString& name,
                           const QString& description, const QString& owner)
{
    return QStringLiteral("{") + QStringLiteral("\"auth_username\": \"") + jsonEscaped(source.user) +
           QStringLiteral("\",") + QStringLiteral("\"auth_password\": \"") + jsonEscaped(source.password) +
           QStringLiteral("\",") + QStringLiteral("\"clone_addr\": \"") + jsonEscaped(cloneUrl) +
           QStringLiteral("\",") + QStringLiteral("\"mirror\": false,") + QStringLiteral("\"private\": true,") +
           QStringLiteral("\"repo_name\": \"") + jsonEscaped(name) + QStringLiteral("\",") +
           QStringLiteral("\"description\": \"") + jsonEscaped(description) + QStringLiteral("\",") +
           QStringLiteral("\"repo_owner\": \"") + jsonEscaped(owner) + QStringLiteral("\", ") +
           QStringLiteral("\"service\": \"git\", ") + QStringLiteral("\"uid\": 0, ") +
           QStringLiteral("\"wiki\": true}");
}

QString githubImportBody(const SourceCredentials& source, const QString& cloneUrl)
{
    return QStringLiteral("{") + QStringLiteral("\"vcs\": \"git\",") + QStringLiteral("\"vcs_url\": \"") +
           jsonEscaped(cloneUrl) + QStringLiteral("\",") + QStringLiteral("\"vcs_username\": \"") +
           jsonEscaped(source.user) + QStringLiteral("\",") + QStringLiteral("\"vcs_password\": \"") +
           jsonEscaped(source.password) + QStringLiteral("\"") + QStringLiteral("}");
}

} // namespace repodesk
