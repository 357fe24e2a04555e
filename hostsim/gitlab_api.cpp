// gitlab's REST interface (v4): a user's projects, creation and deletion. Since GitLab 18 a
// deletion only marks a project (archived, renamed to free its path, removed after a retention
// period); a second request with permanently_remove removes a marked one at once, except on
// GitLab.com.
#include "hostsim/api.h"

#include <algorithm>

namespace hostsim {
namespace {

// Used for refusals and for the 202 answers of a deletion alike. Some parameter errors in
// createProject use the key "error" instead, so they do not go through here.
void gitlabMessage(httplib::Response& response, int status, const std::string& message)
{
    answerJson(response, status, Json{{"message", message}});
}

// Answers GET /user and fills the owner part of projectObject, where the account may also be a
// group.
Json ownerObject(const ApiContext& context, const Account& account)
{
    return Json{{"id", account.userId},
                {"username", account.login},
                {"name", account.login},
                {"state", "active"},
                {"web_url", context.root + "/web/gitlab/" + percentEncodeSegment(account.login)}};
}

// The last segment of a group's full path ("acme/tools" -> "tools"); a user's login.
std::string lastSegment(const std::string& path)
{
    // For "acme/tools" the slash is at 4 and the result starts at 5. Without a slash, npos + 1
    // wraps to 0 and the whole text is returned, so a user's login needs no separate case.
    return path.substr(path.rfind('/') + 1);
}

Json namespaceObject(const ApiContext& context, const Account& account)
{
    // A parent is looked up for groups alone; a user's namespace, like a group without a parent,
    // has a null parent_id.
    const Account* parent = account.organisation ? context.state.parentGroup(account) : nullptr;
    return Json{{"id", account.userId},
                {"name", lastSegment(account.login)},
                {"path", lastSegment(account.login)},
                {"kind", account.organisation ? "group" : "user"},
                {"full_path", account.login},
                {"parent_id", parent ? Json(parent->userId) : Json(nullptr)},
                {"web_url", context.root + "/web/gitlab/" + percentEncodeSegment(account.login)}};
}

// The login holds the group's full path. name and path are its last segment, while full_name
// spells out the whole chain of groups.
Json groupObject(const ApiContext& context, const Account& group)
{
    const Account* parent = context.state.parentGroup(group);
    std::string fullName;
    // Splits the path at its slashes and joins the parts with " / ". For "acme/tools" the first
    // round takes 0 to 4, the second finds no slash, so std::min turns npos into the length 10;
    // start becomes 11 and the loop ends with "acme / tools".
    for (size_t start = 0; start <= group.login.size();) {
        const size_t end = std::min(group.login.find('/', start), group.login.size());
        fullName += (fullName.empty() ? "" : " / ") + group.login.substr(start, end - start);
        start = end + 1;
    }
    return Json{{"id", group.userId},
                {"web_url", context.root + "/web/gitlab/groups/" + percentEncodeSegment(group.login)},
                {"name", lastSegment(group.login)},
                {"path", lastSegment(group.login)},
                {"description", ""},
                {"visibility", "public"},
                {"full_name", fullName},
                {"full_path", group.login},
                {"created_at", "2024-01-15T09:30:00.000Z"},
                {"parent_id", parent ? Json(parent->userId) : Json(nullptr)}};
}

// The account must be the project's owner, a user or a group. Addresses are built from repo.path,
// while repo.name is for display, so the two must not be swapped here.
Json projectObject(const ApiContext& context, const Account& account, const Repository& repo)
{
    const std::string webUrl = context.webUrl(Kind::Gitlab, account.login, repo.path);
    // An empty repository has neither a branch nor a readme, so both fields are null rather than
    // pointing at something absent. An empty markedOn means the project is not marked for deletion
    // and is also shown as null.
    return Json{{"id", repo.id},
                {"description", nullable(repo.description)},
                {"name", repo.name},
                {"name_with_namespace", account.login + " / " + repo.name},
                {"path", repo.path},
                {"path_with_namespace", account.login + "/" + repo.path},
                {"created_at", dateAs(Kind::Gitlab, repo.createdAt)},
                {"default_branch", repo.empty ? Json(nullptr) : Json("main")},
                {"tag_list", Json::array()},
                {"topics", Json::array()},
                {"ssh_url_to_repo", "git@127.0.0.1:" + account.login + "/" + repo.path + ".git"},
                {"http_url_to_repo", context.cloneUrl(Kind::Gitlab, account.login, repo.path)},
                {"web_url", webUrl},
                {"readme_url", repo.empty ? Json(nullptr) : Json(webUrl + "/-/blob/main/README.md")},
                {"forks_count", 0},
                {"star_count", 0},
                {"last_activity_at", dateAs(Kind::Gitlab, repo.createdAt)},
                {"namespace", namespaceObject(context, account)},
                {"empty_repo", repo.empty},
                {"archived", repo.archived},
                {"marked_for_deletion_on", repo.markedOn.empty() ? Json(nullptr) : Json(repo.markedOn)},
                {"visibility", repo.isPrivate ? "private" : "public"},
                {"owner", ownerObject(context, account)}};
}

// The key may be a number or a login, and the first account that fits either way wins. Groups are
// skipped; groupByIdOrPath looks those up.
Account* userByIdOrName(State& state, const std::string& key)
{
    for (Account& account : state.accounts())
        if (account.kind == Kind::Gitlab && !account.organisation &&
            (std::to_string(account.userId) == key || sameName(account.login, key)))
            return &account;
    return nullptr;
}

// One page of `items` as gitlab pages them by offset: per_page (at most 100) and page, the
// Link header and the X- headers, the totals left out above 10,000 rows.
template <typename Items, typename ToJson>
void answerPage(ApiContext& context, const ApiRequest& request, httplib::Response& response, const Items& items,
                ToJson toJson)
{
    // gitlab's default is 20 entries a page, against 30 on the github side.
    const int perPage = pageParameter(request.http, "per_page", 20, 100);
    const int page = pageParameter(request.http, "page", 1, 1 << 30);
    const size_t total = items.size();
    const int totalPages = pageCount(total, perPage);
    // A page is cut from the full list, so totalPages is known here even when the totals are later
    // withheld; next links keep working above 10,000 rows.
    const Json list = pageOf(items, page, perPage, toJson);

    LinkHeader link(context, request, ", ");
    if (page > 1)
        link.add(page - 1, "prev");
    if (page < totalPages)
        link.add(page + 1, "next");
    // Unlike github's, this link is added whatever the page, so the header is sent even when
    // everything fits on one page.
    link.add(1, "first");
    // gitlab leaves the totals out when counting would be too costly, rel="last" with them.
    if (total <= 10000)
        link.add(totalPages, "last");
    response.set_header("Link", link.text());
    response.set_header("X-Page", std::to_string(page));
    response.set_header("X-Per-Page", std::to_string(perPage));
    // At either end the header is still sent, with an empty value. With 45 rows at 20 a page there
    // are 3 pages: page 2 gives 1 and 3, page 3 gives 2 and an empty next.
    response.set_header("X-Prev-Page", page > 1 ? std::to_string(page - 1) : "");
    response.set_header("X-Next-Page", page < totalPages ? std::to_string(page + 1) : "");
    // The same limit as for rel="last" above, and the two must change together: 10,000 rows still
    // show their totals, 10,001 do not.
    if (total <= 10000) {
        response.set_header("X-Total", std::to_string(total));
        response.set_header("X-Total-Pages", std::to_string(totalPages));
    }
    answerJson(response, 200, list);
}

// The viewer may be null, for a request without a token; it then equals no user and sees the
// public projects. The comparison is by address, so viewer and user must both be accounts held by
// the state, not copies.
void listProjects(ApiContext& context, const ApiRequest& request, httplib::Response& response, const Account* viewer,
                  Account& user)
{
    // Others see only the public projects.
    std::vector<const Repository*> visible;
    for (const Repository& repo : user.repositories)
        if (viewer == &user || !repo.isPrivate)
            visible.push_back(&repo);
    answerPage(context, request, response, visible,
               [&](const Repository* repo) { return projectObject(context, user, *repo); });
}

// A group's projects, with include_subgroups=true its subgroups' too; private ones for
// members only.
void listGroupProjects(ApiContext& context, const ApiRequest& request, httplib::Response& response,
                       const Account* viewer, const Account& group)
{
    // Starts with the group alone. The parameter has to be exactly "true"; then the list is
    // replaced by what groupAndSubgroups returns for the group.
    std::vector<const Account*> groups{&group};
    if (request.http.get_param_value("include_subgroups") == "true")
        groups = context.state.groupAndSubgroups(group);
    // Visibility is asked for each project with its direct owner, and that owner is kept beside
    // it, so a subgroup's project is shown under the subgroup's path and not under the group that
    // was asked for.
    std::vector<OwnedRepository> visible;
    for (const Account* owner : groups)
        for (const Repository& repo : owner->repositories)
            if (State::maySee(viewer, *owner, repo))
                visible.push_back({owner, &repo});
    answerPage(context, request, response, visible,
               [&](const OwnedRepository& owned) { return projectObject(context, *owned.owner, *owned.repository); });
}

// A group by its number or its full path.
Account* groupByIdOrPath(State& state, const std::string& key)
{
    // The counterpart of userByIdOrName with the organisation test turned round, so a user's
    // number or login finds nothing here. The whole path has to match: "tools" does not find
    // "acme/tools".
    for (Account& account : state.accounts())
        if (account.kind == Kind::Gitlab && account.organisation &&
            (std::to_string(account.userId) == key || sameName(account.login, key)))
            return &account;
    return nullptr;
}

// The groups the user is at least a guest of (min_access_level=10): every group it acts for.
void listGroups(ApiContext& context, const ApiRequest& request, httplib::Response& response, const Account& user)
{
    // Sorting comes before paging, so that the pages are cut from one order. Lower case keeps
    // "Zeta" behind "alpha", and the stable sort leaves logins that differ in case alone in the
    // order they came.
    std::vector<const Account*> groups = context.state.ownersOf(user);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Account* a, const Account* b) { return lowerCase(a->login) < lowerCase(b->login); });
    answerPage(context, request, response, groups, [&](const Account* group) { return groupObject(context, *group); });
}

// Finds the namespace first, then settles name and path, then looks for clashes, and stores the
// project last, so a refused request leaves nothing behind.
void createProject(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& user)
{
    auto body = bodyObject(request.http);
    if (!body)
        return answerJson(response, 400, Json{{"error", "The request body is not valid JSON"}});
    // namespace_id names a group (by its number) the project goes to; the user's own otherwise.
    Account* target = &user;
    // An absent or null namespace_id keeps the user's own namespace. The number 42 and the string
    // "42" give the same key; a value of another type, such as true or 4.5, gives an empty key.
    if (auto it = body->find("namespace_id"); it != body->end() && !it->is_null()) {
        const std::string key = it->is_number_integer() ? std::to_string(it->get<long long>())
                                : it->is_string()       ? it->get<std::string>()
                                                        : std::string();
        target = groupByIdOrPath(context.state, key);
        // Groups are searched first. The caller's own number is accepted too, as a client may send
        // the user's namespace explicitly.
        if (!target && sameName(key, std::to_string(user.userId)))
            target = &user;
        // A group the caller may not act for gets the same answer as one that does not exist, so
        // its existence is not revealed.
        if (!target || !State::actsAsOwner(user, *target))
            return gitlabMessage(response, 404, "404 Namespace Not Found");
    }
    // From here on account is the namespace that receives the project, which may be a group and
    // not the caller.
    Account& account = *target;
    std::string name = textOf(*body, "name");
    std::string path = textOf(*body, "path");
    // Has to come before the two fallbacks below, each of which relies on the other value being
    // there.
    if (name.empty() && path.empty())
        return answerJson(response, 400,
                          Json{{"error", "name, path are missing, at least one parameter must be provided"}});
    if (name.empty())
        name = path;
    // A path given alone serves as the name unchanged, but a name given alone is converted by
    // pathFromName, since it may hold characters that do not belong in an address.
    if (path.empty())
        path = pathFromName(name);

    // Name and path must each be free within the account. Both are tested before answering, so one
    // reply can report both clashes.
    Json taken = Json::object();
    if (State::repositoryByName(account, name))
        taken["name"] = Json::array({"has already been taken"});
    if (State::repositoryByPath(account, path))
        taken["path"] = Json::array({"has already been taken"});
    if (!taken.empty())
        return answerJson(response, 400, Json{{"message", taken}});

    // gitlab knows "visibility"; new projects are private unless it says otherwise.
    const std::string visibility = textOf(*body, "visibility");
    Repository repo;
    repo.name = name;
    repo.path = path;
    repo.description = optionalTextOf(*body, "description");
    // Just a yes or no is stored: "internal" counts as not private, and projectObject then shows
    // it as "public". A missing or unknown word makes the project private.
    repo.isPrivate = visibility != "public" && visibility != "internal";
    repo.createdAt = nowUtc();
    // repo is moved from here, so the answer is built from the stored project.
    Repository& created = context.state.add(account, std::move(repo));
    answerJson(response, 201, projectObject(context, account, created));
}

// A project by numeric id or by "owner/path".
Repository* findProject(State& state, const std::string& key, Account** owner)
{
    // Fewer than 18 digits fit a long long, so stoll cannot throw out_of_range here. A longer run
    // of digits goes on to the path branch and, having no slash, finds nothing.
    if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos && key.size() < 18)
        return state.repositoryById(Kind::Gitlab, std::stoll(key), owner);
    // The last slash divides owner and project, because a group's path holds slashes itself:
    // "acme/tools/app" gives the owner "acme/tools" and the path "app".
    const size_t slash = key.rfind('/');
    if (slash == std::string::npos)
        return nullptr;
    Account* account = state.accountByOwner(Kind::Gitlab, key.substr(0, slash));
    Repository* repo = account ? State::repositoryByPath(*account, key.substr(slash + 1)) : nullptr;
    // On this branch the owner is written on success alone; callers must test the returned project
    // before reading it.
    if (repo)
        *owner = account;
    return repo;
}

// The first deletion marks the project: archived, and its name and path renamed
// "<path>-deletion_scheduled-<id>" so that a new project may take them.
void markForDeletion(Repository& repo)
{
    // The id keeps apart two marked projects that once had the same path: "app" with id 7 becomes
    // "app-deletion_scheduled-7".
    const std::string suffix = "-deletion_scheduled-" + std::to_string(repo.id);
    // Keeps the date part of the timestamp. A non-empty markedOn is what deleteProject takes as
    // the mark, so this field and the renaming belong together; marking twice would add the suffix
    // twice.
    repo.markedOn = nowUtc().substr(0, 10);
    repo.archived = true;
    repo.name += suffix;
    repo.path += suffix;
}

// Runs in two steps. A plain request marks the project, and a second plain one is refused. A
// request with permanently_remove=true needs the mark, a server that is not set up as GitLab.com,
// and the matching full_path, tested in that order.
void deleteProject(ApiContext& context, const ApiRequest& request, httplib::Response& response, Account& account,
                   Account& owner, Repository& repo)
{
    if (!State::actsAsOwner(account, owner) || repo.undeletable)
        return gitlabMessage(response, 403, "403 Forbidden");
    const bool permanently = request.http.get_param_value("permanently_remove") == "true";
    if (!permanently) {
        if (!repo.markedOn.empty())
            return gitlabMessage(response, 400, "Project has been already marked for deletion");
        markForDeletion(repo);
        return gitlabMessage(response, 202, "202 Accepted");
    }
    if (repo.markedOn.empty())
        return gitlabMessage(response, 400, "Project must be marked for deletion first.");
    if (context.gitlabDotCom)
        return gitlabMessage(response, 400, "Immediate deletion is not available on GitLab.com");
    // The path was renamed by the marking, so the caller has to send the new one, such as
    // "acme/app-deletion_scheduled-7". The comparison is exact, including case.
    if (request.http.get_param_value("full_path") != owner.login + "/" + repo.path)
        return gitlabMessage(response, 400, "full_path does not match the project's path");
    deleteRepository(context, owner, repo.id);
    gitlabMessage(response, 202, "202 Accepted");
}

} // namespace

// Tokens come first, then the one route open to anonymous callers, then the 401 for the rest, then
// the other routes. A new route that needs an account belongs below that 401, where account is no
// longer null.
void handleGitlab(ApiContext& context, const ApiRequest& request, httplib::Response& response)
{
    const auto& s = request.segments;
    const std::string& method = request.http.method;
    // PRIVATE-TOKEN wins when both headers are sent; the bearer token is read when it is missing
    // or empty.
    std::string token = request.http.get_header_value("PRIVATE-TOKEN");
    if (token.empty())
        token = authorizationToken(request.http, {"bearer"});
    Account* account = context.state.accountByToken(Kind::Gitlab, token);
    // A token that matches no account is refused even where none is needed, so a mistyped token is
    // not silently treated as anonymous.
    if (!token.empty() && !account)
        return gitlabMessage(response, 401, "401 Unauthorized");

    // Listing another user's public projects needs no token; everything else does.
    if (s.size() == 3 && s[0] == "users" && s[2] == "projects" && method == "GET") {
        // The lookup ignores the caller; account may be null here and is passed on as the viewer.
        Account* user = userByIdOrName(context.state, s[1]);
        if (!user)
            return gitlabMessage(response, 404, "404 User Not Found");
        return listProjects(context, request, response, account, *user);
    }
    if (!account)
        return gitlabMessage(response, 401, "401 Unauthorized");
    if (s.size() == 1 && s[0] == "user" && method == "GET")
        return answerJson(response, 200, ownerObject(context, *account));
    if (s.size() == 1 && s[0] == "groups" && method == "GET")
        return listGroups(context, request, response, *account);
    if (s.size() == 3 && s[0] == "groups" && s[2] == "projects" && method == "GET") {
        // An existing group is listed even for non-members, with its private projects filtered out
        // by listGroupProjects.
        Account* group = groupByIdOrPath(context.state, s[1]);
        if (!group)
            return gitlabMessage(response, 404, "404 Group Not Found");
        return listGroupProjects(context, request, response, account, *group);
    }
    if (s.size() == 1 && s[0] == "projects" && method == "POST")
        return createProject(context, request, response, *account);
    if (s.size() == 2 && s[0] == "projects") {
        // findProject fills in the owner. It is read after the test for a null repo, which the
        // order within the condition below ensures.
        Account* owner = nullptr;
        Repository* repo = findProject(context.state, s[1], &owner);
        if (!repo || !State::maySee(account, *owner, *repo))
            return gitlabMessage(response, 404, "404 Project Not Found");
        if (method == "GET")
            return answerJson(response, 200, projectObject(context, *owner, *repo));
        // deleteProject gets both accounts, the caller for the rights and the owner for the path
        // and the removal. Other methods drop through to the final 404.
        if (method == "DELETE")
            return deleteProject(context, request, response, *account, *owner, *repo);
    }
    gitlabMessage(response, 404, "404 Not Found");
}

} // namespace hostsim
