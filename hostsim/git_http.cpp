#include "hostsim/git_http.h"

#include "hostsim/api.h"
#include "hostsim/process.h"

namespace hostsim {
namespace {

// The account whose token the request presents: basic authentication with the token as the
// password (any user name; bitbucket takes only the account's username or its fixed user
// name for API tokens, never the e-mail), or a bearer token. None when it presents none that fits.
const Account* presenter(State& state, Kind kind, const httplib::Request& request)
{
    if (auto credentials = basicCredentials(request)) {
        const Account* account = state.accountByToken(kind, credentials->password);
        if (account && kind == Kind::Bitbucket && !bitbucketGitUser(*account, credentials->user))
            return nullptr;
        return account;
    }
    return state.accountByToken(kind, authorizationToken(request, {"bearer"}));
}

// The refs a service keeps for itself and refuses pushes to, as receive-pack does with
// hidden refs ("deny updating a hidden ref").
const char* hiddenRefs(Kind kind)
{
    switch (kind) {
    case Kind::Github:
        return "refs/pull";
    case Kind::Gitlab:
        return "refs/merge-requests";
    case Kind::Gitea:
    case Kind::Bitbucket:
        break;
    }
    return nullptr;
}

void refuse(httplib::Response& response, int status, const std::string& text)
{
    if (status == 401)
        response.set_header("WWW-Authenticate", "Basic realm=\"hostsim git\"");
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Splits a CGI answer into status, headers and body.
void readCgiAnswer(const std::string& answer, httplib::Response& response)
{
    size_t end = answer.find("\r\n\r\n");
    size_t bodyStart = end + 4;
    if (end == std::string::npos) {
        end = answer.find("\n\n");
        bodyStart = end + 2;
    }
    if (end == std::string::npos)
        return refuse(response, 500, "git http-backend gave no headers");
    response.status = 200;
    std::string contentType = "application/octet-stream";
    size_t start = 0;
    while (start < end) {
        size_t lineEnd = answer.find('\n', start);
        if (lineEnd == std::string::npos || lineEnd > end)
            lineEnd = end;
        std::string line = answer.substr(start, lineEnd - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = lineEnd + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = line.substr(0, colon);
        const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
        if (sameName(name, "Status"))
            response.status = std::atoi(value.c_str());
        else if (sameName(name, "Content-Type"))
            contentType = value;
        else
            response.set_header(name, value);
    }
    response.set_content(answer.substr(bodyStart), contentType);
}

} // namespace

void serveGit(std::mutex& mutex, State& state, GitStore& store, const httplib::Request& request,
              const std::vector<std::string>& segments, httplib::Response& response)
{
    if (segments.size() < 4)
        return refuse(response, 404, "Repository not found.");
    const bool push = request.get_param_value("service") == "git-receive-pack" || segments.back() == "git-receive-pack";
    long long id = 0;
    std::string login;
    const char* hidden = nullptr;
    {
        std::lock_guard lock(mutex);
        auto kind = kindFromWord(segments[0]);
        Account* owner = kind ? state.accountByOwner(*kind, segments[1]) : nullptr;
        Repository* repo = owner ? State::repositoryByPath(*owner, withoutGitSuffix(segments[2])) : nullptr;
        if (!repo)
            return refuse(response, 404, "Repository not found.");
        // Wrong credentials are refused even where none are needed, as the services do.
        const bool hasCredentials = request.has_header("Authorization");
        const Account* user = hasCredentials ? presenter(state, *kind, request) : nullptr;
        if (hasCredentials && !user)
            return refuse(response, 401, "Authentication failed.");
        const bool allowed = push ? State::mayWrite(user, *owner, *repo) : State::maySee(user, *owner, *repo);
        if (!allowed)
            return refuse(response, 401, "Authentication failed.");
        hidden = hiddenRefs(*kind);
        try {
            store.ensure(*repo, *owner);
        } catch (const GitError& error) {
            return refuse(response, 500, error.what());
        }
        id = repo->id;
        login = user ? user->login : owner->login;
    }

    std::string pathInfo = "/" + GitStore::directoryName(id);
    for (size_t i = 3; i < segments.size(); ++i)
        pathInfo += "/" + segments[i];
    const size_t query = request.target.find('?');
    auto environment = hermeticGitEnvironment();
    environment.insert(environment.end(),
                       {{"GIT_PROJECT_ROOT", store.root()},
                        {"GIT_HTTP_EXPORT_ALL", "1"},
                        {"GATEWAY_INTERFACE", "CGI/1.1"},
                        {"SERVER_PROTOCOL", "HTTP/1.1"},
                        {"REQUEST_METHOD", request.method},
                        {"PATH_INFO", pathInfo},
                        {"QUERY_STRING", query == std::string::npos ? "" : request.target.substr(query + 1)},
                        {"CONTENT_TYPE", request.get_header_value("Content-Type")},
                        {"CONTENT_LENGTH", std::to_string(request.body.size())},
                        {"REMOTE_ADDR", "127.0.0.1"},
                        // http-backend accepts pushes from an authenticated user only.
                        {"REMOTE_USER", login},
                        {"HTTP_GIT_PROTOCOL", request.get_header_value("Git-Protocol")}});
    if (hidden)
        environment.insert(
            environment.end(),
            {{"GIT_CONFIG_COUNT", "1"}, {"GIT_CONFIG_KEY_0", "receive.hideRefs"}, {"GIT_CONFIG_VALUE_0", hidden}});
    // The server library inflates compressed request bodies itself; pass on what is still compressed.
    if (request.body.size() >= 2 && static_cast<unsigned char>(request.body[0]) == 0x1f &&
        static_cast<unsigned char>(request.body[1]) == 0x8b)
        environment.emplace_back("HTTP_CONTENT_ENCODING", "gzip");
    ProcessResult result = runProcess({"git", "http-backend"}, request.body, environment);
    if (result.exitCode != 0 && result.out.empty())
        return refuse(response, 500, "git http-backend failed: " + result.err);
    readCgiAnswer(result.out, response);

    if (push && request.method == "POST") {
        const bool hasCommits = store.hasCommits(id);
        std::lock_guard lock(mutex);
        Account* owner = nullptr;
        for (Kind kind : allKinds)
            if (Repository* repo = state.repositoryById(kind, id, &owner))
                repo->empty = !hasCommits;
    }
}

} // namespace hostsim
