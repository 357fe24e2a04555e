// bitbucket's REST interface (2.0): a workspace's repositories, creation, deletion and commits.
#include "hostsim/api.h"

#include <cstdio>
#include <openssl/evp.h>

namespace hostsim {
namespace {

void bitbucketError(httplib::Response& response, int status, const std::string& message)
{
    answerJson(response, status, Json{{"type", "error"}, {"error", Json{{"message", message}}}});
}

std::string uuidOf(const char* tag, long long id)
{
    char text[64];
    std::snprintf(text, sizeof text, "{%s-0000-4000-8000-%012llx}", tag, id);
    return text;
}

Json repoObject(const ApiContext& context, const Account& account, const Repository& repo)
{
    const std::string self = context.baseUrl(Kind::Bitbucket) + "/" + percentEncodeSegment(account.workspace) + "/" +
                             percentEncodeSegment(repo.path);
    return Json{
        {"type", "repository"},
        {"full_name", account.workspace + "/" + repo.path},
        {"links",
         Json{{"self", Json{{"href", self}}},
              {"html", Json{{"href", context.webUrl(Kind::Bitbucket, account.workspace, repo.path)}}},
              {"commits", Json{{"href", self + "/commits"}}},
              {"clone",
               Json::array(
                   {Json{{"name", "https"}, {"href", context.cloneUrl(Kind::Bitbucket, account.workspace, repo.path)}},
                    Json{{"name", "ssh"},
                         {"href", "git@127.0.0.1:" + account.workspace + "/" + repo.path + ".git"}}})}}},
        {"name", repo.name},
        {"slug", repo.path},
        // bitbucket has no null description: it answers an empty text.
        {"description", repo.description.value_or("")},
        {"scm", "git"},
        {"website", nullptr},
        {"owner", Json{{"display_name", account.login},
                       {"type", "user"},
                       {"uuid", uuidOf("00000000", account.userId)},
                       {"nickname", account.login}}},
        {"workspace", Json{{"type", "workspace"},
                           {"uuid", uuidOf("11111111", account.userId)},
                           {"name", account.workspace},
                           {"slug", account.workspace}}},
        {"is_private", repo.isPrivate},
        {"fork_policy", "allow_forks"},
        {"created_on", dateAs(Kind::Bitbucket, repo.createdAt)},
        {"updated_on", dateAs(Kind::Bitbucket, repo.createdAt)},
        {"size", repo.empty ? 0 : 51200 + repo.id % 1000},
        {"language", ""},
        {"has_issues", false},
        {"has_wiki", false},
        {"uuid", uuidOf("22222222", repo.id)},
        {"mainbranch", repo.empty ? Json(nullptr) : Json{{"name", "main"}, {"type", "branch"}}}};
}

std::string sha1Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// The commits page of a repository: bitbucket's short answer for an empty one.
std::string commitsAnswer(const ApiContext& context, const Account& account, const Repository& repo)
{
    if (repo.commitsAnswer)
        return *repo.commitsAnswer;
    if (repo.empty)
        return R"({"values": [], "pagelen": 30})";
    const std::string self = context.baseUrl(Kind::Bitbucket) + "/" + percentEncodeSegment(account.workspace) + "/" +
                             percentEncodeSegment(repo.path);
    const char* messages[] = {"Add a tag for the first release\n", "Describe the project in the read-me\n",
                              "Initial commit\n"};
    Json values = Json::array();
    std::string parent;
    for (int i = 2; i >= 0; --i) {
        const std::string hash = sha1Hex(repo.name + std::to_string(i));
        Json commit{{"type", "commit"},
                    {"hash", hash},
                    {"date", dateAs(Kind::Bitbucket, repo.createdAt)},
                    {"author", Json{{"type", "author"}, {"raw", account.login + " <" + account.email + ">"}}},
                    {"message", messages[i]},
                    {"links", Json{{"self", Json{{"href", self + "/commit/" + hash}}}}},
                    {"parents", Json::array()}};
        values.push_back(std::move(commit));
    }
    for (size_t i = 0; i + 1 < values.size(); ++i)
        values[i]["parents"].push_back(Json{{"type", "commit"}, {"hash", values[i + 1]["hash"]}});
    return Json{{"values", values}, {"pagelen", 30}}.dump();
}

void listRepositories(ApiContext& context, const ApiRequest& request, httplib::Response& response,
                      const Account* viewer, Account& workspace)
{
    const int pagelen = pageParameter(request.http, "pagelen", 10, 100);
    const int page = pageParameter(request.http, "page", 1, 1 << 30);
    std::vector<const Repository*> visible;
    for (const Repository& repo : workspace.repositories)
        if (State::maySee(viewer, workspace, repo))
            visible.push_back(&repo);
    const size_t total = visible.size();

    const Json values =
        pageOf(visible, page, pagelen, [&](const Repository* repo) { return repoObject(context, workspace, *repo); });
    Json answer{{"pagelen", pagelen}, {"size", total}, {"values", values}, {"page", page}};
    if (static_cast<size_t>(page) * pagelen < total)
        answer["next"] = pageLink(context, request, "page", page + 1);
    if (page > 1)
        answer["previous"] = pageLink(context, request, "page", page - 1);
    answerJson(response, 200, answer);
}

void createRepository(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& account,
                      const std::string& slug)
{
    Json body = Json::object();
    if (!request.http.body.empty()) {
        auto parsed = bodyObject(request.http);
        if (!parsed)
            return bitbucketError(response, 400, "The request body is not a JSON object.");
        body = *parsed;
    }
    if (State::repositoryByPath(account, slug))
        return answerJson(response, 400,
                          Json{{"type", "error"},
                               {"error", Json{{"message", "Repository with this Slug and Owner already exists."},
                                              {"fields", Json{{"slug", Json::array({"Repository with this Slug and "
                                                                                    "Owner already exists."})}}}}}});
    Repository repo;
    repo.name = textOf(body, "name").empty() ? slug : textOf(body, "name");
    repo.path = slug;
    repo.description = optionalTextOf(body, "description");
    repo.isPrivate = flagOf(body, "is_private", false);
    repo.createdAt = nowUtc();
    Repository& created = context.state.add(account, std::move(repo));
    answerJson(response, 200, repoObject(context, account, created));
}

// The workspaces the user may reach: its own, then those it is a member of, paged as every
// bitbucket list is (pagelen, page, "next").
void listWorkspaces(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& user)
{
    const int pagelen = pageParameter(request.http, "pagelen", 10, 100);
    const int page = pageParameter(request.http, "page", 1, 1 << 30);
    std::vector<const Account*> workspaces{&user};
    for (const Account* workspace : context.state.ownersOf(user))
        workspaces.push_back(workspace);
    const Json values = pageOf(workspaces, page, pagelen, [&](const Account* workspace) {
        const std::string self =
            context.root + "/bitbucket/2.0/workspaces/" + percentEncodeSegment(workspace->workspace);
        return Json{{"type", "workspace_access"},
                    {"permission", workspace == &user ? "owner" : "member"},
                    {"workspace", Json{{"type", "workspace_base"},
                                       {"uuid", uuidOf("11111111", workspace->userId)},
                                       {"name", workspace->workspace},
                                       {"slug", workspace->workspace},
                                       {"links", Json{{"self", Json{{"href", self}}}}}}}};
    });
    Json answer{{"pagelen", pagelen}, {"size", workspaces.size()}, {"values", values}, {"page", page}};
    if (static_cast<size_t>(page) * pagelen < workspaces.size())
        answer["next"] = pageLink(context, request, "page", page + 1);
    if (page > 1)
        answer["previous"] = pageLink(context, request, "page", page - 1);
    answerJson(response, 200, answer);
}

// Basic authentication with the account's e-mail and an API token; wrong credentials are
// refused even where no credentials would do. Answers the refusal and returns false then.
bool signedIn(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account*& viewer)
{
    viewer = nullptr;
    if (!request.http.has_header("Authorization"))
        return true;
    auto credentials = basicCredentials(request.http);
    viewer = credentials ? context.state.accountByToken(Kind::Bitbucket, credentials->password) : nullptr;
    if (viewer && !sameName(viewer->email, credentials->user))
        viewer = nullptr;
    if (viewer)
        return true;
    response.set_header("WWW-Authenticate", "Basic realm=\"Bitbucket.org HTTP\"");
    bitbucketError(response, 401, "Invalid credentials. Use your Atlassian account email and an API token.");
    return false;
}

} // namespace

void handleBitbucketUser(ApiContext& context, const ApiRequest& request, httplib::Response& response)
{
    Account* viewer = nullptr;
    if (!signedIn(context, request, response, viewer))
        return;
    if (!viewer) {
        response.set_header("WWW-Authenticate", "Basic realm=\"Bitbucket.org HTTP\"");
        return bitbucketError(response, 401,
                              "This API is only accessible with the following authentication types: basic");
    }
    if (request.segments.size() == 1 && request.segments[0] == "workspaces" && request.http.method == "GET")
        return listWorkspaces(context, request, response, *viewer);
    bitbucketError(response, 404, "Resource not found");
}

void handleBitbucket(ApiContext& context, const ApiRequest& request, httplib::Response& response)
{
    std::vector<std::string> s = request.segments;
    const std::string& method = request.http.method;
    if (!s.empty() && s.back().empty())
        s.pop_back(); // "/{workspace}/" lists like "/{workspace}"

    Account* viewer = nullptr;
    if (!signedIn(context, request, response, viewer))
        return;
    if (s.empty())
        return bitbucketError(response, 404, "Resource not found");
    Account* workspace = context.state.accountByOwner(Kind::Bitbucket, s[0]);
    if (!workspace)
        return bitbucketError(response, 404, "No workspace with identifier '" + s[0] + "'.");
    if (s.size() == 1 && method == "GET")
        return listRepositories(context, request, response, viewer, *workspace);
    if (s.size() == 2 && method == "POST") {
        if (!viewer) {
            response.set_header("WWW-Authenticate", "Basic realm=\"Bitbucket.org HTTP\"");
            return bitbucketError(response, 401,
                                  "This API is only accessible with the following authentication types: basic");
        }
        if (!State::actsAsOwner(*viewer, *workspace))
            return bitbucketError(response, 403, "You do not have admin access to this workspace.");
        return createRepository(context, request, response, *workspace, lowerCase(s[1]));
    }
    if (s.size() >= 2) {
        Repository* repo = State::repositoryByPath(*workspace, s[1]);
        if (!repo || !State::maySee(viewer, *workspace, *repo))
            return bitbucketError(response, 404, "Repository " + s[0] + "/" + s[1] + " not found");
        if (s.size() == 2 && method == "GET")
            return answerJson(response, 200, repoObject(context, *workspace, *repo));
        if (s.size() == 2 && method == "DELETE") {
            if (!viewer) {
                response.set_header("WWW-Authenticate", "Basic realm=\"Bitbucket.org HTTP\"");
                return bitbucketError(response, 401,
                                      "This API is only accessible with the following authentication types: basic");
            }
            if (!State::actsAsOwner(*viewer, *workspace) || repo->undeletable)
                return bitbucketError(response, 403, "You do not have admin access to this repository.");
            deleteRepository(context, *workspace, repo->id);
            response.status = 204;
            return;
        }
        if (s.size() == 3 && s[2] == "commits" && method == "GET") {
            response.status = 200;
            response.set_content(commitsAnswer(context, *workspace, *repo), "application/json; charset=utf-8");
            return;
        }
    }
    bitbucketError(response, 404, "Resource not found");
}

} // namespace hostsim
