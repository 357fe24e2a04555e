#include "repodesk/engine/listing/listed_repository.h"

#include "repodesk/engine/accounts/kinds.h"

#include <QRegularExpression>

namespace repodesk {

namespace {

// github gives a size where gitlab and gitea give a flag.
bool emptyIsAFlag(HostKind kind)
{
    static const std::array<bool, 5> flags = [] {
        std::array<bool, 5> byKind{};
        for (std::size_t kind = 0; kind < byKind.size(); ++kind)
            byKind[kind] = fieldName(static_cast<HostKind>(kind), Role::empty).contains(QLatin1String("empty"));
        return byKind;
    }();
    return flags[std::size_t(kind)];
}

// A text at path below element; none when it is absent, null or no text.
std::optional<QString> textAt(const nlohmann::json& element, const JsonPath& path)
{
    const nlohmann::json* value = path.find(element);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

// Whose it is, its full name, its slug and its deletion mark, each where the kind's answers say it.
void readOwnership(const nlohmann::json& element, HostKind kind, ListedRepository& repository)
{
    static const JsonPath ownerLogin(QStringLiteral("owner.login"));
    static const JsonPath fullName(QStringLiteral("full_name"));
    static const JsonPath namespaceFullPath(QStringLiteral("namespace.full_path"));
    static const JsonPath namespacePath(QStringLiteral("namespace.path"));
    static const JsonPath pathWithNamespace(QStringLiteral("path_with_namespace"));
    static const JsonPath markedForDeletionOn(QStringLiteral("marked_for_deletion_on"));
    static const JsonPath path(QStringLiteral("path"));
    static const JsonPath workspaceSlug(QStringLiteral("workspace.slug"));
    static const JsonPath slug(QStringLiteral("slug"));
    switch (kind) {
    case HostKind::github:
    case HostKind::gitea:
        repository.owner = textAt(element, ownerLogin);
        repository.fullName = textAt(element, fullName);
        break;
    case HostKind::gitlab: {
        repository.owner = textAt(element, namespaceFullPath);
        if (!repository.owner)
            repository.owner = textAt(element, namespacePath);
        repository.fullName = textAt(element, pathWithNamespace);
        repository.markedOn = textAt(element, markedForDeletionOn);
        // Current versions rename a marked project: the rename says so where the date does not.
        const QString current = textAt(element, path).value_or(QString());
        if (!repository.markedOn && beforeDeletionSuffix(current) != current)
            repository.markedOn = QString();
        break;
    }
    case HostKind::bitbucket:
        repository.fullName = textAt(element, fullName);
        repository.owner = textAt(element, workspaceSlug);
        if (!repository.owner && repository.fullName && repository.fullName->contains(QLatin1Char('/')))
            repository.owner = repository.fullName->section(QLatin1Char('/'), 0, 0);
        repository.slug =
            textAt(element, slug)
                .value_or(repository.fullName ? repository.fullName->section(QLatin1Char('/'), -1) : QString());
        break;
    case HostKind::unknown:
        break;
    }
}

} // namespace

QString beforeDeletionSuffix(const QString& name)
{
    static const QRegularExpression suffix(QStringLiteral("-deletion_scheduled-[0-9]+$"));
    return QString(name).remove(suffix);
}

RepositoryRef repositoryRef(const ListedRepository& repository)
{
    return {repository.name, repository.owner.value_or(QString()), repository.path.value_or(QString()), repository.slug,
            repository.id.value_or(QString())};
}

bool ownedByAccount(const ListedRepository& repository, const Account& account)
{
    const QString own = account.kind == HostKind::bitbucket ? splitBitbucketId(account.id).workspace : account.id;
    return !repository.owner || repository.owner->compare(own, Qt::CaseInsensitive) == 0;
}

const nlohmann::json* repositoryList(const nlohmann::json& page, HostKind kind)
{
    static const JsonPath values(QStringLiteral("values"));
    const nlohmann::json* list = kind == HostKind::bitbucket ? values.find(page) : &page;
    return list && list->is_array() ? list : nullptr;
}

std::optional<ListedRepository> readListedRepository(const nlohmann::json& element, HostKind kind)
{
    JsonNode record(element);
    auto find = [&](Role role) { return record.Find(fieldPath(kind, role)); };
    auto trueOrFalse = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };

    if (!find(Role::name))
        return std::nullopt;
    ListedRepository repository;
    repository.name = record.asText();
    readOwnership(element, kind, repository);

    if (kind != HostKind::bitbucket && find(Role::empty)) {
        if (emptyIsAFlag(kind)) {
            repository.empty = record.asBool();
            repository.emptyShown = trueOrFalse(*repository.empty);
        } else {
            const qint32 size = record.asInt();
            repository.empty = size == 0;
            repository.emptyShown = QString::number(size);
        }
    }
    if (!find(Role::clone_url))
        return repository;
    repository.cloneUrl = record.asText();
    if (!find(Role::description))
        return repository;
    repository.description = record.asText();
    if (kind != HostKind::bitbucket && find(Role::path))
        repository.path = record.asText();
    if (kind != HostKind::bitbucket && find(Role::id))
        repository.id = QString::number(record.asInt());
    if (!find(Role::date))
        return repository;
    repository.date = record.asText();
    if (!find(Role::isPrivate))
        return repository;
    const bool readsBoolean = kind == HostKind::gitea || kind == HostKind::bitbucket;
    repository.privateShown = readsBoolean ? trueOrFalse(record.asBool()) : record.asText();
    repository.complete = find(Role::clone_url);
    return repository;
}

} // namespace repodesk
