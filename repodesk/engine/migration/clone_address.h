#pragma once
// Clone addresses come from the services' answers and travel with the source account's
// token: to git (git copy) or to the target service, which fetches from them with it
// (gitea's migration). Only addresses that can take the token nowhere else are used.
#include <QString>

namespace repodesk {

// Why the address may not be used; empty when it may. Plain http is allowed only when
// the account's own base address is plain http (a local server the user chose), since
// it carries the token in clear text.
QString cloneAddressRefusal(const QString& address, const QString& accountBase);

// The address without a user part ("https://user@host/..." as bitbucket gives it becomes
// "https://host/..."): the credentials travel on their own, and forgejo refuses addresses
// that carry any.
QString withoutUserInfo(const QString& address);

} // namespace repodesk
