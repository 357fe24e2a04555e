// gitea's REST interface (v1): the user's repositories (its own, its organisations', those
// shared with it), creation, deletion and migration.
#include "hostsim/api.h"

#include <cctype>

namespace hostsim {
namespace {

void giteaMessage(const ApiContext& context, httplib::Response& response, int status, const std::string& message)
{
    answerJson(response, status, Json{{"message", message}, {"url", context.root + "/gitea/api/swagger"}});
}

void notFound(const ApiContext& context, httplib::Response& response)
{
    answerJson(response, 404,
               Json{{"errors", Json::array()},
                    {"message", "The target couldn't be found."},
                    {"url", context.root + "/gitea/api/swagger"}});
}

Json userObject(const ApiContext& context, const Account& account)
{
    return Json{{"id", account.userId},
                {"login", account.login},
                {"login_name", ""},
                {"full_name", ""},
                {"email", account.login + "@noreply.localhost"},
                {"avatar_url", context.root + "/web/gitea/avatars/" + std::to_string(account.userId)},
                {"language", ""},
                {"is_admin", false},
                {"username", account.login}};
}

Json repoObject(const ApiContext& context, const Account& account, const Repository& repo,
                const std::string& originalUrl = "")
{
    return Json{{"id", repo.id},
                {"owner", userObject(context, account)},
                {"name", repo.name},
                {"full_name", account.login + "/" + repo.name},
                // gitea has no null description: it answers an empty text.
                {"description", repo.description.value_or("")},
                {"empty", repo.empty},
                {"private", repo.isPrivate},
                {"fork", false},
                {"template", false},
                {"parent", nullptr},
                {"mirror", repo.mirror},
                {"size", repo.empty ? 0 : 24 + repo.id % 500},
                {"language", ""},
                {"html_url", context.webUrl(Kind::Gitea, account.login, repo.name)},
                {"url", context.baseUrl(Kind::Gitea) + "/repos/" + percentEncodeSegment(account.login) + "/" +
                            percentEncodeSegment(repo.name)},
                {"link", ""},
                {"ssh_url", "git@127.0.0.1:" + account.login + "/" + repo.name + ".git"},
                {"clone_url", context.cloneUrl(Kind::Gitea, account.login, repo.name)},
                {"original_url", originalUrl},
                {"website", ""},
                {"stars_count", 0},
                {"forks_count", 0},
                {"watchers_count", 1},
                {"open_issues_count", 0},
                {"default_branch", "main"},
                {"archived", false},
                {"created_at", dateAs(Kind::Gitea, repo.createdAt)},
                {"updated_at", dateAs(Kind::Gitea, repo.createdAt)},
                {"permissions", Json{{"admin", true}, {"push", true}, {"pull", true}}},
                {"has_issues", true},
                {"has_wiki", true}};
}

// What gitea's binding rules (AlphaDashDot, MaxSize(100)) say of a name; empty when it passes.
std::string nameRefusal(const char* field, const std::string& name)
{
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.')
            return std::string("[") + field + "]: AlphaDashDot";
    if (name == "." || name == "..")
        return std::string("[") + field + "]: AlphaDashDot";
    if (name.size() > 100)
        return std::string("[") + field + "]: MaxSize";
    return {};
}

// "scheme://user[:password]@host/...": forgejo refuses credentials in a clone address.
bool carriesCredentials(const std::string& address)
{
    const size_t start = address.find("://");
    if (start == std::string::npos)
        return false;
    const size_t end = address.find_first_of("/?#", start + 3);
    return address.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3).find('@') !=
           std::string::npos;
}

Json organisationObject(const ApiContext& context, const Account& org)
{
    // gitea's organisation has no "login": its name is the login, "username" the old member.
    return Json{{"id", org.userId},
                {"name", org.login},
                {"full_name", ""},
                {"email", ""},
                {"avatar_url", context.root + "/web/gitea/avatars/" + std::to_string(org.userId)},
                {"description", ""},
                {"website", ""},
                {"location", ""},
                {"visibility", "public"},
                {"repo_admin_change_team_access", false},
                {"username", org.login}};
}

// One page of `items` as gitea pages them: limit (at most 50) and page, a Link header and
// the total in X-Total-Count.
template <typename Items, typename ToJson>
void answerPage(ApiContext& context, const ApiRequest& request, httplib::Response& response, const Items& items,
                ToJson toJson)
{
    const int limit = pageParameter(request.http, "limit", 30, 50);
    const int page = pageParameter(request.http, "page", 1, 1 << 30);
    const size_t total = items.size();
    const int lastPage = pageCount(total, limit);
    const Json list = pageOf(items, page, limit, toJson);

    LinkHeader link(context, request, ",");
    if (page < lastPage) {
        link.add(page + 1, "next");
        link.add(lastPage, "last");
    }
    if (page > 1) {
        link.add(1, "first");
        link.add(page - 1, "prev");
    }
    if (!link.text().empty())
        response.set_header("Link", link.text());
    response.set_header("X-Total-Count", std::to_string(total));
    response.set_header("Access-Control-Expose-Headers", "X-Total-Count, Link");
    answerJson(response, 200, list);
}

void listRepositories(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& account)
{
    answerPage(context, request, response, context.state.userRepositories(account),
               [&](const OwnedRepository& owned) { return repoObject(context, *owned.owner, *owned.repository); });
}

// An organisation's repositories: the private ones for its members only.
void listOrganisationRepositories(ApiContext& context, const ApiRequest& request, httplib::Response& response,
                                  const Account& viewer, const Account& org)
{
    std::vector<const Repository*> listed;
    for (const Repository& repo : org.repositories)
        if (State::maySee(&viewer, org, repo))
            listed.push_back(&repo);
    answerPage(context, request, response, listed,
               [&](const Repository* repo) { return repoObject(context, org, *repo); });
}

void createRepository(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& account)
{
    auto body = bodyObject(request.http);
    if (!body)
        return giteaMessage(context, response, 422, "[]: json: cannot unmarshal the request body");
    const std::string name = textOf(*body, "name");
    if (name.empty())
        return giteaMessage(context, response, 422, "[Name]: Required");
    if (const std::string refusal = nameRefusal("Name", name); !refusal.empty())
        return giteaMessage(context, response, 422, refusal);
    if (State::repositoryByName(account, name))
        return giteaMessage(context, response, 409, "The repository with the same name already exists.");
    Repository repo;
    repo.name = name;
    repo.path = name;
    repo.description = optionalTextOf(*body, "description");
    repo.isPrivate = flagOf(*body, "private", false);
    repo.createdAt = nowUtc();
    Repository& created = context.state.add(account, std::move(repo));
    answerJson(response, 201, repoObject(context, account, created));
}

void migrateRepository(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& account)
{
    auto body = bodyObject(request.http);
    if (!body)
        return giteaMessage(context, response, 422, "[]: json: cannot unmarshal the request body");
    const std::string cloneAddress = textOf(*body, "clone_addr");
    const std::string name = textOf(*body, "repo_name");
    if (cloneAddress.empty())
        return giteaMessage(context, response, 422, "[CloneAddr]: Required");
    if (name.empty())
        return giteaMessage(context, response, 422, "[RepoName]: Required");
    if (const std::string refusal = nameRefusal("RepoName", name); !refusal.empty())
        return giteaMessage(context, response, 422, refusal);
    if (cloneAddress.rfind("http://", 0) != 0 && cloneAddress.rfind("https://", 0) != 0)
        return giteaMessage(context, response, 422, "Invalid url");
    if (carriesCredentials(cloneAddress))
        return giteaMessage(context, response, 422, "The URL contains credentials.");

    const std::string ownerName = textOf(*body, "repo_owner");
    Account* target = &account;
    if (!ownerName.empty() && !sameName(ownerName, account.login)) {
        target = context.state.accountByOwner(Kind::Gitea, ownerName);
        if (!target)
            return giteaMessage(context, response, 422, "user does not exist [uid: 0, name: " + ownerName + "]");
        if (!target->organisation)
            return giteaMessage(context, response, 403, "Given user is not an organization.");
        if (!State::actsAsOwner(account, *target))
            return giteaMessage(context, response, 403, "Given user is not owner of organization.");
    }
    Account& owner = *target;
    if (State::repositoryByName(owner, name))
        return giteaMessage(context, response, 409, "The repository with the same name already exists.");

    Repository repo;
    repo.name = name;
    repo.path = name;
    repo.description = optionalTextOf(*body, "description");
    repo.isPrivate = flagOf(*body, "private", false);
    repo.mirror = flagOf(*body, "mirror", false);
    repo.createdAt = nowUtc();
    Repository& created = context.state.add(owner, std::move(repo));
    const long long id = created.id;
    const CopyOutcome outcome = copyFromCloneAddress(context, cloneAddress, textOf(*body, "auth_username"),
                                                     textOf(*body, "auth_password"), created);
    if (outcome != CopyOutcome::Copied)
        deleteRepository(context, owner, id);
    switch (outcome) {
    case CopyOutcome::NotThisServer:
        return giteaMessage(context, response, 422, "Migration failed: the remote address could not be reached.");
    case CopyOutcome::NoSuchRepository:
        return giteaMessage(context, response, 422, "Migration failed: repository not found at the remote address.");
    case CopyOutcome::BadCredentials:
        return giteaMessage(context, response, 422, "Authentication failed: the remote refused the credentials.");
    case CopyOutcome::GitFailed:
        return giteaMessage(context, response, 500, "Migration failed: the clone did not complete.");
    case CopyOutcome::Copied:
        break;
    }
    answerJson(response, 201, repoObject(context, owner, created, cloneAddress));
}

} // namespace

void handleGitea(ApiContext& context, const ApiRequest& request, httplib::Response& response)
{
    const auto& s = request.segments;
    const std::string& method = request.http.method;
    // Tokens in the query ("access_token", "token") are refused, as on a server whose
    // administrator has switched them off: they leak into logs.
    Account* account = context.state.accountByToken(Kind::Gitea, authorizationToken(request.http, {"token", "bearer"}));
    if (!account)
        return giteaMessage(context, response, 401, "token is required");

    if (s.size() == 1 && s[0] == "user" && method == "GET")
        return answerJson(response, 200, userObject(context, *account));
    if (s.size() == 2 && s[0] == "user" && s[1] == "repos") {
        if (method == "GET")
            return listRepositories(context, request, response, *account);
        if (method == "POST")
            return createRepository(context, request, response, *account);
    }
    if (s.size() == 2 && s[0] == "user" && s[1] == "orgs" && method == "GET")
        return answerPage(context, request, response, context.state.ownersOf(*account),
                          [&](const Account* org) { return organisationObject(context, *org); });
    if (s.size() == 3 && s[0] == "orgs" && s[2] == "repos") {
        Account* org = context.state.accountByOwner(Kind::Gitea, s[1]);
        if (!org || !org->organisation)
            return notFound(context, response);
        if (method == "GET")
            return listOrganisationRepositories(context, request, response, *account, *org);
        if (method == "POST") {
            if (!State::actsAsOwner(*account, *org))
                return giteaMessage(context, response, 403, "Given user is not owner of organization.");
            return createRepository(context, request, response, *org);
        }
    }
    if (s.size() == 2 && s[0] == "repos" && s[1] == "migrate" && method == "POST")
        return migrateRepository(context, request, response, *account);
    if (s.size() == 3 && s[0] == "repos") {
        Account* owner = context.state.accountByOwner(Kind::Gitea, s[1]);
        Repository* repo = owner ? State::repositoryByName(*owner, s[2]) : nullptr;
        if (!repo || !State::maySee(account, *owner, *repo))
            return notFound(context, response);
        if (method == "GET")
            return answerJson(response, 200, repoObject(context, *owner, *repo));
        if (method == "DELETE") {
            if (!State::actsAsOwner(*account, *owner) || repo->undeletable)
                return giteaMessage(context, response, 403,
                                    "You do not have the permission to delete this repository.");
            deleteRepository(context, *owner, repo->id);
            response.status = 204;
            return;
        }
    }
    notFound(context, response);
}

} // namespace hostsim
