/*
 * Reads element i of a listing field by field: each find moves the listing's current position, and
 * the as... call after it reads the value there. A missing name means there is no such element and
 * gives nullopt. A missing clone_url, description, date or isPrivate ends the reading with what
 * was gathered so far, while empty, path and id may be absent.
 */
#include "repodesk/listed_repository.h"

namespace repodesk {

std::optional<ListedRepository> readListedRepository(JsonText& listing, HostKind kind, int i)
{
    const QString prefix = elementPrefix(kind, i);
    auto find = [&](Role role) { return listing.Find(prefix + fieldName(kind, role)); };
    auto trueOrFalse = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };

    if (!find(Role::name))
        return std::nullopt;
    ListedRepository repository;
    repository.position = i + 1;
    repository.name = listing.asText();

    if (kind != HostKind::bitbucket && find(Role::empty)) {
        // The field's own name tells its type: one containing "empty" is a boolean, any other a
        // size. Size 0 gives empty = true shown as "0", size 12 gives false shown as "12".
        if (fieldName(kind, Role::empty).contains(QLatin1String("empty"))) {
            repository.empty = listing.asBool();
            repository.emptyShown = trueOrFalse(*repository.empty);
        } else {
            const qint32 size = listing.asInt();
            repository.empty = size == 0;
            repository.emptyShown = QString::number(size);
        }
    }
    if (!find(Role::clone_url))
        return repository;
    repository.cloneUrl = listing.asText();
    if (!find(Role::description))
        return repository;
    repository.description = listing.asText();
    if (kind != HostKind::bitbucket && find(Role::path))
        repository.path = listing.asText();
    if (kind != HostKind::bitbucket && find(Role::id))
        repository.id = QString::number(listing.asInt());
    if (!find(Role::date))
        return repository;
    repository.date = listing.asText();
    if (!find(Role::isPrivate))
        return repository;
    const bool readsBoolean = kind == HostKind::gitea || kind == HostKind::bitbucket;
    repository.privateShown = readsBoolean ? trueOrFalse(listing.asBool()) : listing.asText();
    // Set only here, past every early return, so callers can tell a fully read repository from a
    // partial one.
    repository.complete = find(Role::clone_url);
    return repository;
}

} // namespace repodesk
