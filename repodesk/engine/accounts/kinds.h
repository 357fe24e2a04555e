#pragma once
// Service words in account labels and the parts of a bitbucket account id.
#include "repodesk/engine/accounts/account.h"

#include <QString>
#include <array>

namespace repodesk {

using KindOrder = std::array<const char*, 4>;

// The order in which the account selector names the current kind.
inline constexpr KindOrder kSelectionOrder{"gitlab", "bitbucket", "gitea", "github"};
// The order in which listing, creation and deletion choose their request form.
inline constexpr KindOrder kRequestOrder{"gitlab", "gitea", "github", "bitbucket"};

// The first word of order that label contains (case-sensitive), or "unknown".
QString kindWord(const QString& label, const KindOrder& order);

// The service whose requests an account's label asks for: the first word of kRequestOrder.
HostKind requestKind(const QString& label);
// The service of a migration target: github when its label holds "github", else gitea.
HostKind targetKind(const QString& label);
// "github", "gitlab", "gitea", "bitbucket" or "unknown".
QString kindName(HostKind kind);

// A bitbucket id is "workspace,user": split at the first comma. Without a comma the
// workspace is empty and the whole id is the user.
struct BitbucketId {
    QString workspace;
    QString user;
};
BitbucketId splitBitbucketId(const QString& id);

} // namespace repodesk
