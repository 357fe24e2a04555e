#pragma once
// What the four services share in sending their requests and reading their answers.
#include "repodesk/engine/services/service.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace repodesk {

// An answer parsed with the depth bound, whatever its bytes; discarded when it does not parse.
nlohmann::json parsedAnswer(const QByteArray& body);

// The text value of an object's member; none when the value is no object or lacks it.
std::optional<QString> textMember(const nlohmann::json& object, const char* name);

// A token service's creation answer (result.outcome) read into result: created on 201 (with
// objectRequired, only when the answer is a JSON object); addressMember's and "clone_url"'s
// values where the answer has them.
void readCreationAnswer(CreationResult& result, bool objectRequired, const char* addressMember);

// bitbucket's creation answer read into result: created on 200 with a JSON object;
// links.clone[0].href as far as the answer goes, and how many clone links it has.
void readBitbucketCreationAnswer(CreationResult& result);

// A creation as the token services send it: the custom header lines in their order, a JSON
// content type and the body posted. Created on 201 (with objectRequired, only when the
// answer is a JSON object); the answer gives addressMember and, where it has it, "clone_url".
CreationResult createWithToken(HttpClient& http, const QStringList& headerLines, const QString& address,
                               const QString& body, bool objectRequired, const char* addressMember);

// A DELETE as the token services send it: the custom lines a JSON content type and the
// service's authorization line.
DeletionResult deleteWithToken(HttpClient& http, const QString& address, const QString& authorization);

// The owner segment of a repository's address: the row's owner, encoded (it comes from an
// answer), or the account's own, as the credentials file gives it.
QString ownerSegment(const RepositoryRef& repository, const QString& accountOwner);

std::unique_ptr<HostingService> makeGithubService(const Account& account, ServiceClients& clients);
std::unique_ptr<HostingService> makeGitlabService(const Account& account, ServiceClients& clients);
std::unique_ptr<HostingService> makeGiteaService(const Account& account, ServiceClients& clients);
std::unique_ptr<HostingService> makeBitbucketService(const Account& account, ServiceClients& clients);

} // namespace repodesk
