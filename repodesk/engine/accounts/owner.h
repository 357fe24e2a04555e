#pragma once
// Whose repositories a listing, a creation or a migration's target works in: the account's
// own, or one of the organisations (github, gitea), groups (gitlab) or workspaces
// (bitbucket) its token reaches.
#include <QString>

namespace repodesk {

enum class OwnerKind { user, organization, group, workspace };

struct Owner {
    QString name; // as its service names it in addresses: a login, a group's name, a workspace's slug
    OwnerKind kind = OwnerKind::user;
    QString fullPath; // gitlab: "group/subgroup"; the name elsewhere
    QString id;       // gitlab: the group's number, which its addresses take; empty elsewhere
};

// "user", "organization", "group", "workspace".
QString ownerKindWord(OwnerKind kind);

} // namespace repodesk
