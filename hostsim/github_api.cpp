// github's REST interface: the authenticated user's repositories (its own, its
// organisations', those shared with it), creation, deletion and the retired source import.
#include "hostsim/api.h"

namespace hostsim {
namespace {

// Goes out as documentation_url both in githubError and in the 422 bodies that createRepository
// and importRepository build themselves, because those carry an errors array that githubError has
// no room for.
const char* const docs = "https://docs.github.com/rest";

// The status is sent twice, as the HTTP status and as a string in the body ("404", not 404), so
// both come from the one argument and cannot drift apart.
void githubError(httplib::Response& response, int status, const std::string& message)
{
    answerJson(response, status,
               Json{{"message", message}, {"documentation_url", docs}, {"status", std::to_string(status)}});
}

// Serves both as the answer to GET /user and as the owner part of repoObject, so a field added
// here shows up in both places.
Json ownerObject(const ApiContext& context, const Account& account)
{
    return Json{{"login", account.login},
                {"id", account.userId},
                {"type", account.organisation ? "Organization" : "User"},
                {"site_admin", false},
                {"url", context.baseUrl(Kind::Github) + "/users/" + percentEncodeSegment(account.login)},
                {"html_url", context.root + "/web/github/" + percentEncodeSegment(account.login)}};
}

// The account must be the repository's owner, not the caller: full_name, the clone addresses and
// the owner part are all built from its login. Callers that list across organisations therefore
// pass the owner stored with each entry.
Json repoObject(const ApiContext& context, const Account& account, const Repository& repo)
{
    // Login and name are encoded one by one, so a special character inside either cannot add a
    // path segment. full_name and ssh_url below take the plain text instead.
    const std::string api = context.baseUrl(Kind::Github) + "/repos/" + percentEncodeSegment(account.login) + "/" +
                            percentEncodeSegment(repo.name);
    // The size is made up from the id, so it stays the same from one request to the next: id 1234
    // gives 40 + 334 = 374, and an empty repository gives 0. The three dates all come from
    // createdAt. Parts such as {/sha} are templates for the client to fill in and are sent
    // literally.
    return Json{{"id", repo.id},
                {"node_id", "R_kgDO" + std::to_string(repo.id)},
                {"name", repo.name},
                {"full_name", account.login + "/" + repo.name},
                {"private", repo.isPrivate},
                {"owner", ownerObject(context, account)},
                {"html_url", context.webUrl(Kind::Github, account.login, repo.name)},
                {"description", nullable(repo.description)},
                {"fork", false},
                {"url", api},
                {"blobs_url", api + "/git/blobs{/sha}"},
                {"commits_url", api + "/commits{/sha}"},
                {"created_at", repo.createdAt},
                {"updated_at", repo.createdAt},
                {"pushed_at", repo.createdAt},
                {"ssh_url", "git@127.0.0.1:" + account.login + "/" + repo.name + ".git"},
                {"clone_url", context.cloneUrl(Kind::Github, account.login, repo.name)},
                {"size", repo.empty ? 0 : 40 + repo.id % 900},
                {"mirror_url", nullptr},
                {"archived", false},
                {"disabled", false},
                {"visibility", repo.isPrivate ? "private" : "public"},
                {"default_branch", "main"},
                {"permissions", Json{{"admin", true}, {"push", true}, {"pull", true}}}};
}

// Describes an organisation as an entry of GET /user/orgs, while ownerObject gives the shorter
// form used inside a repository. The {/member} endings are URL templates and must not be
// percent-encoded.
Json organisationObject(const ApiContext& context, const Account& org)
{
    const std::string api = context.baseUrl(Kind::Github) + "/orgs/" + percentEncodeSegment(org.login);
    return Json{{"login", org.login},
                {"id", org.userId},
                {"node_id", "O_kgDO" + std::to_string(org.userId)},
                {"url", api},
                {"repos_url", api + "/repos"},
                {"events_url", api + "/events"},
                {"hooks_url", api + "/hooks"},
                {"issues_url", api + "/issues"},
                {"members_url", api + "/members{/member}"},
                {"public_members_url", api + "/public_members{/member}"},
                {"avatar_url", context.root + "/web/github/avatars/" + std::to_string(org.userId)},
                {"description", nullptr}};
}

// One page of `items` as github pages them: per_page and page, with a Link header only when
// there is more than one page.
template <typename Items, typename ToJson>
void answerPage(ApiContext& context, const ApiRequest& request, httplib::Response& response, const Items& items,
                ToJson toJson)
{
    // github's own figures, 30 entries by default and 100 at most; gitlab's answerPage uses a
    // different default.
    const int perPage = pageParameter(request.http, "per_page", 30, 100);
    // The bound of 1 << 30 fits an int and leaves room for the page + 1 below.
    const int page = pageParameter(request.http, "page", 1, 1 << 30);
    const int lastPage = pageCount(items.size(), perPage);
    const Json list = pageOf(items, page, perPage, toJson);
    // Collects the links one by one. With 3 pages, page 2 gets prev=1, first=1, next=3 and last=3;
    // page 1 gets next and last; page 3 gets prev and first. A page past the end still gets prev
    // and first, since that test looks at the page number alone.
    LinkHeader link(context, request, ", ");
    if (page > 1) {
        link.add(page - 1, "prev");
        link.add(1, "first");
    }
    if (page < lastPage) {
        link.add(page + 1, "next");
        link.add(lastPage, "last");
    }
    // With a single page neither branch above adds anything, and the header is left out rather
    // than sent empty.
    if (!link.text().empty())
        response.set_header("Link", link.text());
    answerJson(response, 200, list);
}

// By default github lists what the user owns, collaborates on and reaches through its
// organisations (affiliation=owner,collaborator,organization_member).
void listRepositories(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& account)
{
    // Each entry carries its own owner, because a repository reached through an organisation or a
    // collaboration must be described under that owner's login and not under the caller's.
    answerPage(context, request, response, context.state.userRepositories(account),
               [&](const OwnedRepository& owned) { return repoObject(context, *owned.owner, *owned.repository); });
}

// An organisation's repositories: the private ones for its members only.
void listOrganisationRepositories(ApiContext& context, const ApiRequest& request, httplib::Response& response,
                                  const Account& viewer, const Account& org)
{
    // Filtering comes before paging, so the page count and the links cover just what the viewer
    // may see and do not hint at hidden repositories. The entries point into org.repositories, so
    // that list must not change until the answer is built.
    std::vector<OwnedRepository> listed;
    for (const Repository& repo : org.repositories)
        if (State::maySee(&viewer, org, repo))
            listed.push_back({&org, &repo});
    answerPage(context, request, response, listed,
               [&](const OwnedRepository& owned) { return repoObject(context, *owned.owner, *owned.repository); });
}

// The account is the future owner, either the caller or an organisation. Nothing here checks the
// caller's rights, so handleGithub must do that before calling. Nothing is stored until the body
// has parsed and the name has passed both tests.
void createRepository(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& account)
{
    auto body = bodyObject(request.http);
    if (!body)
        return githubError(response, 400, "Problems parsing JSON");
    // The name goes through githubName first, so the empty test, the duplicate test and the stored
    // repository all use the same text.
    const std::string name = githubName(textOf(*body, "name"));
    if (name.empty())
        return answerJson(
            response, 422,
            Json{{"message", "Repository creation failed."},
                 {"errors",
                  Json::array({Json{{"resource", "Repository"}, {"code", "missing_field"}, {"field", "name"}}})},
                 {"documentation_url", docs},
                 {"status", "422"}});
    // Must run before the add below, which is made without a further look at the name. The scope
    // is this one account: another owner may have a repository of the same name.
    if (State::repositoryByName(account, name))
        return answerJson(response, 422,
                          Json{{"message", "Repository creation failed."},
                               {"errors", Json::array({Json{{"resource", "Repository"},
                                                            {"code", "custom"},
                                                            {"field", "name"},
                                                            {"message", "name already exists on this account"}}})},
                               {"documentation_url", docs},
                               {"status", "422"}});
    // A github repository has one name for display and address, so path is given the same text.
    // The two differ for gitlab projects, which share this type.
    Repository repo;
    repo.name = name;
    repo.path = name;
    repo.description = optionalTextOf(*body, "description");
    repo.isPrivate = flagOf(*body, "private", false);
    repo.createdAt = nowUtc();
    // The local repo is moved from here, so the header and the body below are built from the
    // stored one. Its id is not set in this function either.
    Repository& created = context.state.add(account, std::move(repo));
    response.set_header("Location", context.baseUrl(Kind::Github) + "/repos/" + percentEncodeSegment(account.login) +
                                        "/" + percentEncodeSegment(created.name));
    answerJson(response, 201, repoObject(context, account, created));
}

// The source import API as github answered it before retiring it; the copy happens at once.
void importRepository(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& account,
                      Repository& repo)
{
    auto body = bodyObject(request.http);
    if (!body)
        return githubError(response, 400, "Problems parsing JSON");
    const std::string vcsUrl = textOf(*body, "vcs_url");
    // Every refusal made through this helper blames the vcs_url field, even one about credentials;
    // only the message differs.
    auto refuse = [&](const std::string& why) {
        answerJson(
            response, 422,
            Json{{"message", "Validation Failed"},
                 {"errors", Json::array({Json{
                                {"resource", "Import"}, {"code", "custom"}, {"field", "vcs_url"}, {"message", why}}})},
                 {"documentation_url", docs},
                 {"status", "422"}});
    };
    if (vcsUrl.empty())
        return refuse("vcs_url is missing");
    // An address on another server and a missing repository get the same answer. A failure of git
    // itself is no fault of the request and becomes a 500. There is no default branch: a new
    // CopyOutcome without its own case would drop out of the switch and be answered 201 like a
    // finished copy.
    switch (copyFromCloneAddress(context, vcsUrl, textOf(*body, "vcs_username"), textOf(*body, "vcs_password"), repo)) {
    case CopyOutcome::NotThisServer:
    case CopyOutcome::NoSuchRepository:
        return refuse("the source repository could not be reached");
    case CopyOutcome::BadCredentials:
        return refuse("authentication with the source repository failed");
    case CopyOutcome::GitFailed:
        return githubError(response, 500, "Server Error");
    case CopyOutcome::Copied:
        break;
    }
    const std::string api = context.baseUrl(Kind::Github) + "/repos/" + percentEncodeSegment(account.login) + "/" +
                            percentEncodeSegment(repo.name);
    // The copy has ended by now, yet the body reports a running import, as a client of the real
    // API would expect from this first answer. vcs falls back to "git" when the request names
    // none.
    answerJson(response, 201,
               Json{{"vcs", textOf(*body, "vcs").empty() ? "git" : textOf(*body, "vcs")},
                    {"use_lfs", false},
                    {"vcs_url", vcsUrl},
                    {"status", "importing"},
                    {"status_text", "Importing..."},
                    {"has_large_files", false},
                    {"large_files_size", 0},
                    {"large_files_count", 0},
                    {"authors_count", 0},
                    {"url", api + "/import"},
                    {"html_url", context.webUrl(Kind::Github, account.login, repo.name) + "/import"},
                    {"authors_url", api + "/import/authors"},
                    {"repository_url", api}});
}

// github serves JSON, its own vendor types (application/vnd.github...) and anything a
// wildcard takes; another vendor's type is answered 415.
std::optional<std::string> unservedAccept(const std::string& accept)
{
    // Returns the first type that is refused, so one foreign vendor type spoils a list that also
    // holds application/json. For "application/json, application/vnd.acme+json;q=0.5" the second
    // round returns "application/vnd.acme+json". An empty header skips the loop and is accepted.
    size_t start = 0;
    while (start < accept.size()) {
        size_t end = accept.find(',', start);
        if (end == std::string::npos)
            end = accept.size();
        // Media types ignore case, so the piece is lowered before the prefix tests; the 415
        // message therefore shows the lowered form.
        std::string type = lowerCase(accept.substr(start, end - start));
        type = type.substr(0, type.find(';'));
        // The blanks around the type go once the parameters are cut off. For a piece of blanks
        // alone, npos makes this line erase everything, and the next line's npos + 1 wraps to 0,
        // which is valid on an empty string.
        type.erase(0, type.find_first_not_of(' '));
        type.erase(type.find_last_not_of(' ') + 1);
        // rfind with position 0 tests for a prefix without searching the rest of the string.
        if (type.rfind("application/vnd.", 0) == 0 && type.rfind("application/vnd.github", 0) != 0)
            return type;
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

// The Accept header is judged before the token, and the token before the address, so a request
// with several faults gets 415 first, then 401, then 404. Each route tests the number of segments
// before it indexes them. A known address with an unsupported method drops through to the 404 at
// the end.
void handleGithub(ApiContext& context, const ApiRequest& request, httplib::Response& response)
{
    const auto& s = request.segments;
    const std::string& method = request.http.method;
    if (auto type = unservedAccept(request.http.get_header_value("Accept")))
        return githubError(response, 415,
                           "Unsupported 'Accept' header: [\"" + *type + "\"]. Must accept 'application/json'.");
    const std::string token = authorizationToken(request.http, {"bearer", "token"});
    Account* account = context.state.accountByToken(Kind::Github, token);
    // Past this point account is not null, and the routes below dereference it freely.
    if (!account)
        return githubError(response, 401, token.empty() ? "Requires authentication" : "Bad credentials");

    if (s.size() == 1 && s[0] == "user" && method == "GET")
        return answerJson(response, 200, ownerObject(context, *account));
    if (s.size() == 2 && s[0] == "user" && s[1] == "orgs" && method == "GET")
        return answerPage(context, request, response, context.state.ownersOf(*account),
                          [&](const Account* org) { return organisationObject(context, *org); });
    // A login that belongs to a user rather than an organisation gets the same 404 as an unknown
    // one.
    if (s.size() == 3 && s[0] == "orgs" && s[2] == "repos") {
        Account* org = context.state.accountByOwner(Kind::Github, s[1]);
        if (!org || !org->organisation)
            return githubError(response, 404, "Not Found");
        if (method == "GET")
            return listOrganisationRepositories(context, request, response, *account, *org);
        if (method == "POST") {
            // Listing is open to non-members, who get a filtered list, but creating needs this
            // test because createRepository makes none.
            if (!State::actsAsOwner(*account, *org))
                return githubError(response, 403, "You must be a member of this organization to create repositories.");
            return createRepository(context, request, response, *org);
        }
    }
    if (s.size() == 2 && s[0] == "user" && s[1] == "repos") {
        if (method == "GET")
            return listRepositories(context, request, response, *account);
        if (method == "POST")
            return createRepository(context, request, response, *account);
    }
    // Both lengths share one lookup, so the import route passes the same visibility test as the
    // repository itself. A repository found implies an owner found, which is why *owner can be
    // read below.
    if ((s.size() == 3 || s.size() == 4) && s[0] == "repos") {
        Account* owner = context.state.accountByOwner(Kind::Github, s[1]);
        Repository* repo = owner ? State::repositoryByName(*owner, s[2]) : nullptr;
        // github hides private repositories of others behind the same 404.
        if (!repo || !State::maySee(account, *owner, *repo))
            return githubError(response, 404, "Not Found");
        if (s.size() == 3 && method == "GET")
            return answerJson(response, 200, repoObject(context, *owner, *repo));
        if (s.size() == 3 && method == "DELETE") {
            // A collaborator has no admin rights; an organisation's member acts for it.
            if (!State::actsAsOwner(*account, *owner) || repo->undeletable)
                return githubError(response, 403, "Must have admin rights to Repository.");
            // The repository is removed from its owner, who may be an organisation and not the
            // caller. repo is not used again after this call.
            deleteRepository(context, *owner, repo->id);
            // 204 means an answer without a body, so answerJson is not used here.
            response.status = 204;
            return;
        }
        if (s.size() == 4 && s[3] == "import" && method == "PUT") {
            // Imports go to the caller's own repositories: one owned by an organisation gets 404
            // even for its members. With the setting off, the route answers like an address that
            // does not exist.
            if (!context.githubImportLegacy || owner != account)
                return githubError(response, 404, "Not Found");
            return importRepository(context, request, response, *account, *repo);
        }
    }
    githubError(response, 404, "Not Found");
}

} // namespace hostsim
