#pragma once
// What the four service stand-ins share: the request as they see it, the server's
// addresses, and small helpers for authorisation, paging and JSON answers.
#include "hostsim/state.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

class GitStore;

using Json = nlohmann::ordered_json;

struct ApiContext {
    State& state;
    std::string root; // "<scheme>://127.0.0.1:<port>"
    bool githubImportLegacy = false;
    bool gitlabDotCom = false; // gitlab refuses to remove a project at once, as GitLab.com does
    GitStore* git = nullptr;   // copies content for imports and migrations; may be null

    std::string baseUrl(Kind kind) const;
    // Where git clones a repository from: this server's own git endpoint.
    std::string cloneUrl(Kind kind, const std::string& owner, const std::string& path) const;
    std::string webUrl(Kind kind, const std::string& owner, const std::string& path) const;
};

struct ApiRequest {
    const httplib::Request& http;
    std::vector<std::string> segments; // the path after the kind's prefix, split at "/", each percent-decoded
    std::string basePath;              // the path without the query, to build paging links
};

// The path segments of an address after `prefix`; nullopt when it does not start with it.
std::optional<std::vector<std::string>> segmentsAfter(const std::string& path, const std::string& prefix);
std::string percentDecode(const std::string& text);
std::string percentEncodeSegment(const std::string& text);
// "name.git" -> "name"; other texts unchanged.
std::string withoutGitSuffix(const std::string& segment);

// "Authorization: <scheme> <token>" with one of the schemes (compared without regard to case).
std::string authorizationToken(const httplib::Request& request, std::initializer_list<const char*> schemes);
struct BasicCredentials {
    std::string user;
    std::string password;
};
std::optional<BasicCredentials> basicCredentials(const httplib::Request& request);

// A positive integer query parameter, `fallback` when absent or not a number, capped at `cap`.
int pageParameter(const httplib::Request& request, const char* name, int fallback, int cap);

// The request's own address with "page" (or `pageName`) replaced, for paging links.
std::string pageLink(const ApiContext& context, const ApiRequest& request, const char* pageName, int page);

// Number of pages of `size` items that hold `total` items; at least 1.
int pageCount(size_t total, int size);

// Page `page` (from 1) of `items`, each element turned into JSON by `toJson`.
template <typename Items, typename ToJson> Json pageOf(const Items& items, int page, int size, ToJson toJson)
{
    Json list = Json::array();
    for (size_t i = static_cast<size_t>(page - 1) * size; i < items.size() && list.size() < size_t(size); ++i)
        list.push_back(toJson(items[i]));
    return list;
}

// A Link header value: "<address>; rel=\"name\"" entries joined by the service's separator.
class LinkHeader {
public:
    LinkHeader(const ApiContext& context, const ApiRequest& request, const char* separator)
        : context_(context), request_(request), separator_(separator)
    {
    }
    void add(int page, const char* rel)
    {
        text_ += (text_.empty() ? "" : separator_) + std::string("<") + pageLink(context_, request_, "page", page) +
                 ">; rel=\"" + rel + "\"";
    }
    const std::string& text() const { return text_; }

private:
    const ApiContext& context_;
    const ApiRequest& request_;
    const char* separator_;
    std::string text_;
};

void answerJson(httplib::Response& response, int status, const Json& body);
// The request body as a JSON object; nullopt when it is not one.
std::optional<Json> bodyObject(const httplib::Request& request);
std::string textOf(const Json& object, const char* key);
std::optional<std::string> optionalTextOf(const Json& object, const char* key);
bool flagOf(const Json& object, const char* key, bool fallback);
Json nullable(const std::optional<std::string>& text);
// The creation date in each service's own form.
std::string dateAs(Kind kind, const std::string& createdAt);

void handleGithub(ApiContext& context, const ApiRequest& request, httplib::Response& response);
void handleGitlab(ApiContext& context, const ApiRequest& request, httplib::Response& response);
void handleGitea(ApiContext& context, const ApiRequest& request, httplib::Response& response);
void handleBitbucket(ApiContext& context, const ApiRequest& request, httplib::Response& response);
// bitbucket's /2.0/user/...: the workspaces the user may reach.
void handleBitbucketUser(ApiContext& context, const ApiRequest& request, httplib::Response& response);

// Removes a repository and its git content.
void deleteRepository(ApiContext& context, Account& account, long long id);

// bitbucket's git over HTTPS with an API token takes the account's username or this fixed
// user name, never the e-mail that its REST interface takes.
inline const char* const bitbucketTokenUser = "x-bitbucket-api-token-auth";
bool bitbucketGitUser(const Account& account, const std::string& user);

// Copies into `target` (already added, so it has its id) the repository that `cloneAddress`
// names on this server, fetched with user and password as git would; the step of a gitea
// migration or a github import.
enum class CopyOutcome { Copied, NotThisServer, NoSuchRepository, BadCredentials, GitFailed };
CopyOutcome copyFromCloneAddress(ApiContext& context, const std::string& cloneAddress, const std::string& user,
                                 const std::string& password, Repository& target);

} // namespace hostsim
