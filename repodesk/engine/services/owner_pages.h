#pragma once
// The requests that list the owners an account's token reaches, one page at a time: github's
// and gitea's organisations (/user/orgs), gitlab's groups it is at least a guest of
// (/groups?min_access_level=10) and bitbucket's workspaces (/2.0/user/workspaces).
#include "repodesk/engine/accounts/account.h"
#include "repodesk/engine/http/http_client.h"

#include <vector>

namespace repodesk {

// The account itself as an owner: its login (github, gitea), its user (gitlab), the record's
// workspace (bitbucket).
Owner ownOwner(const Account& account);

// The first page of the account's owners, as many a page as the service gives.
QString ownersFirstPage(const Account& account);

struct OwnerPage {
    std::vector<Owner> owners; // in the answer's order; elements without a usable name left out
    bool readable = false;     // the answer had the list where its service puts it
    QString next;              // the next page's address; empty at the last
};

// One answer of those requests, read as the account's kind answers it.
OwnerPage readOwnerPage(const Account& account, const HttpResponse& answer, const QString& address);

} // namespace repodesk
