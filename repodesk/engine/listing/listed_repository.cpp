#include "repodesk/engine/listing/listed_repository.h"

#include <array>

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

} // namespace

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
