#pragma once
// The JSON bodies of creation, migration and import, built as exact texts: the
// services and the tests see the same bytes, with the irregular blanks of the
// migration and import forms kept. Inserted values are escaped as JSON string content.
#include <QString>

namespace repodesk {

// github, gitea and gitlab creation: {"private":true,"description":"D","name":"N"}
QString creationBody(bool isPrivate, const QString& description, const QString& name);

// gitlab creation: the same, and the visibility gitlab reads ("visibility":"private" or
// "public"); without it a project takes the instance's default, which may be public. With a
// group's number, "namespace_id" makes it in that group.
QString gitlabCreationBody(bool isPrivate, const QString& description, const QString& name,
                           const QString& namespaceId = {});

// bitbucket creation; the name travels in the address, not in the body. The public form
// says "is_private":false, as the service's default is not documented.
QString bitbucketCreationBody(bool isPrivate, const QString& description);

// The source account's credentials as the target service needs them to clone.
struct SourceCredentials {
    QString user;     // the source account's id, whole (bitbucket's too)
    QString password; // the source account's pat
};

// gitea's migration request: always private, never a mirror, owned by owner.
QString giteaMigrationBody(const SourceCredentials& source, const QString& cloneUrl, const QString& name,
                           const QString& description, const QString& owner);

// github's source import request.
QString githubImportBody(const SourceCredentials& source, const QString& cloneUrl);

} // namespace repodesk
