#include "repodesk/engine/services/owner_pages.h"

#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/engine/services/paging.h"
#include "repodesk/engine/services/service_common.h"

namespace repodesk {
namespace {

using nlohmann::json;

// bitbucket's account address ends in /2.0/repositories; its user's resources lie beside it.
QString bitbucketApiRoot(const Account& account)
{
    QString root = account.url;
    if (root.endsWith(QLatin1String("/repositories")))
        root.chop(int(QStringLiteral("/repositories").size()));
    return root;
}

std::optional<Owner> readOwner(HostKind kind, const json& element)
{
    Owner owner;
    switch (kind) {
    case HostKind::github:
        owner.kind = OwnerKind::organization;
        owner.name = textMember(element, "login").value_or(QString());
        break;
    case HostKind::gitea:
        // gitea's organisation has no login: its name is one, "username" the older member.
        owner.kind = OwnerKind::organization;
        owner.name = textMember(element, "name").value_or(textMember(element, "username").value_or(QString()));
        break;
    case HostKind::gitlab: {
        owner.kind = OwnerKind::group;
        owner.name = textMember(element, "name").value_or(QString());
        owner.fullPath = textMember(element, "full_path").value_or(QString());
        // Only a number: it goes into creation bodies as one.
        const auto id = element.is_object() ? element.find("id") : element.end();
        if (!element.is_object() || id == element.end() || !id->is_number_unsigned() || owner.fullPath.isEmpty())
            return std::nullopt;
        owner.id = QString::number(id->get<unsigned long long>());
        break;
    }
    case HostKind::bitbucket: {
        owner.kind = OwnerKind::workspace;
        const auto workspace = element.is_object() ? element.find("workspace") : element.end();
        if (!element.is_object() || workspace == element.end())
            return std::nullopt;
        owner.name = textMember(*workspace, "slug").value_or(QString());
        break;
    }
    case HostKind::unknown:
        return std::nullopt;
    }
    if (owner.name.isEmpty())
        return std::nullopt;
    if (owner.fullPath.isEmpty())
        owner.fullPath = owner.name;
    return owner;
}

} // namespace

Owner ownOwner(const Account& account)
{
    if (account.kind == HostKind::bitbucket) {
        const QString workspace = splitBitbucketId(account.id).workspace;
        return {workspace, OwnerKind::workspace, workspace, {}};
    }
    return {account.id, OwnerKind::user, account.id, {}};
}

QString ownersFirstPage(const Account& account)
{
    switch (account.kind) {
    case HostKind::github:
        return account.url + QStringLiteral("/user/orgs?per_page=100");
    case HostKind::gitea:
        return account.url + QStringLiteral("/user/orgs?page=1&limit=50");
    case HostKind::gitlab:
        return account.url + QStringLiteral("/groups?min_access_level=10&per_page=100");
    case HostKind::bitbucket:
        return bitbucketApiRoot(account) + QStringLiteral("/user/workspaces?pagelen=100");
    case HostKind::unknown:
        break;
    }
    return {};
}

OwnerPage readOwnerPage(const Account& account, const HttpResponse& answer, const QString& address)
{
    OwnerPage page;
    const json parsed = parsedAnswer(answer.body);
    const json* list = &parsed;
    if (account.kind == HostKind::bitbucket) {
        const auto values = parsed.is_object() ? parsed.find("values") : parsed.end();
        list = parsed.is_object() && values != parsed.end() ? &*values : nullptr;
        page.next = nextMember(answer.body);
    } else {
        page.next = nextLink(answer.header("Link"), address);
    }
    if (!list || !list->is_array())
        return page;
    page.readable = true;
    for (const json& element : *list)
        if (std::optional<Owner> owner = readOwner(account.kind, element))
            page.owners.push_back(std::move(*owner));
    return page;
}

} // namespace repodesk
