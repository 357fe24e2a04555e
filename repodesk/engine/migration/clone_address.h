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

} // namespace repodesk
