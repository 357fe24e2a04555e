#pragma once
// What the four services share in reading their answers.
#include "repodesk/service.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace repodesk {

// An answer parsed with the depth bound, whatever its bytes; discarded when it does not parse.
nlohmann::json parsedAnswer(const QByteArray& body);

// The text value of an object's member; none when the value is no object or lacks it.
std::optional<QString> textMember(const nlohmann::json& object, const char* name);

// The outcome of a creation request: the success test, the address member and, where
// the answer has it, "clone_url".
void readCreationAnswer(CreationResult& result, int successStatus, bool objectRequired, const char* addressMember);

// A DELETE as the token services send it: the custom lines a JSON content type and the
// service's authorization line.
Outcome deleteWithToken(HttpClient& http, const QString& address, const QString& authorization);

std::unique_ptr<HostingService> makeGithubService(const Account& account, ServiceClients& clients);
std::unique_ptr<HostingService> makeGitlabService(const Account& account, ServiceClients& clients);
std::unique_ptr<HostingService> makeGiteaService(const Account& account, ServiceClients& clients);
std::unique_ptr<HostingService> makeBitbucketService(const Account& account, ServiceClients& clients);

} // namespace repodesk
