#pragma once
// A loopback stand-in for the github, gitlab, gitea and bitbucket REST interfaces
// (and, through `git http-backend`, their git addresses), for tests and the demo.
//
// One server serves all four kinds under their own prefixes on 127.0.0.1. It runs on
// background threads; every member may be called from the test's thread while it runs.
#include "hostsim/seed.h"
#include "hostsim/state.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

struct ServerOptions {
    bool tls = false;
    // Where the throw-away CA's certificate is written (TLS only); empty: a temporary
    // directory that goes away with the server.
    std::string caDir;
    // 0: any free port.
    int port = 0;
    // Where the bare git repositories live; empty: a temporary directory that goes away with the server.
    std::string gitRoot;
    // The addresses it gives (credentials, links, clone addresses) name localhost rather than
    // 127.0.0.1, for TLS stacks that match the certificate by name only. It listens on
    // 127.0.0.1 either way.
    bool namedLocalhost = false;
};

struct RecordedRequest {
    std::string method;
    std::string target; // path and query as sent, still percent-encoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::steady_clock::time_point received;

    // The first header of that name (compared without regard to case); empty if absent.
    std::string header(const std::string& name) const;
};

enum class FaultType {
    Delay,         // answer after `delayMs` milliseconds
    Status500,     // answer 500 without carrying the request out
    Cut,           // carry the request out, send the headers and half the body, close the connection
    MalformedJson, // carry the request out, send only the first half of the answer's body
    Answer,        // answer `status` with `body` without carrying the request out
    Rewrite,       // carry the request out, then replace every `find` in the answer's body by `body`
    // Hostile answers:
    Redirect,            // answer `status` (0: 302) with "Location: `location`" without carrying the request out
    SelfLinkingNextPage, // the answer names its own address as the next page (Link header, bitbucket "next")
    RepeatedPage,        // every page is answered as page 1 and announces the page after it as next
    EndlessPages,        // as RepeatedPage, with the page number appended to every repository name
    HugeBody,            // answer 200 with `bytes` bytes of one JSON text (0: without end), sent chunked
    Drip,                // carry the request out, send the answer one byte every `delayMs` milliseconds
    DeepNesting,         // carry the request out; the first repository's description nests `depth` arrays
    // The service's rate-limit refusal, without carrying the request out: `status` (0: github
    // 403, the others 429), Retry-After `retryAfter` seconds (-1: none); github with
    // `resetIn` >= 0 its primary limit (x-ratelimit-remaining 0, x-ratelimit-reset `resetIn`
    // seconds from now), else its secondary one. Only on the services' interfaces, not on git's.
    RateLimit,
};

struct Fault {
    FaultType type = FaultType::Status500;
    std::string targetContains; // applies to requests whose target contains this text ("" = all)
    int after = 0;              // let this many matching requests through first
    int times = -1;             // how many requests it hits; -1: every one after `after`
    int delayMs = 0;            // Delay and Drip
    int status = 0;             // Answer and Redirect
    std::string body;           // Answer: the whole body; Rewrite: what each `find` becomes
    std::string find;           // Rewrite only
    std::string location;       // Redirect
    long long bytes = 0;        // HugeBody
    int depth = 0;              // DeepNesting
    std::string bodyContains;   // applies only to requests whose body contains this text ("" = any)
    int every = 0;              // hits only every `every`th matching request after `after` (0: each)
    int retryAfter = -1;        // RateLimit
    int resetIn = -1;           // RateLimit, github
};

class Server {
public:
    explicit Server(const Seed& seed, ServerOptions options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1 and returns once the server accepts connections. Raises std::runtime_error.
    void start();
    void stop();

    int port() const;
    std::string rootUrl() const; // "<scheme>://127.0.0.1:<port>"
    // github ".../github", gitlab ".../gitlab/api/v4", gitea ".../gitea/api/v1",
    // bitbucket ".../bitbucket/2.0/repositories".
    std::string baseUrl(Kind kind) const;
    // "<root>/git/<kind>/<owner>/<path>.git"
    std::string cloneUrl(Kind kind, const std::string& owner, const std::string& path) const;
    // PEM file of the throw-away CA that issued the server's certificate; empty without TLS.
    std::string caFile() const;

    std::vector<RecordedRequest> requests() const;
    // The recorded requests of one method ("GET", "POST", ...), in the order received.
    std::vector<RecordedRequest> requests(const std::string& method) const;
    // Also starts mostInFlight again.
    void clearRequests();
    // The most requests the server was answering at one time since the start or clearRequests.
    int mostInFlight() const;

    void addFault(const Fault& fault);
    void clearFaults();

    // github retired its source import API; by default the server answers it as github does
    // today (404). With the legacy switch on it answers and imports as it used to.
    void setGithubImportLegacy(bool legacy);
    // gitlab marks a deleted project and removes a marked one at once when asked to; with the
    // dot-com switch on it refuses the second, as GitLab.com does.
    void setGitlabDotCom(bool dotCom);
    // github's primary rate limit: `budget` requests per token in each window of `window`,
    // x-ratelimit-limit/remaining/reset/used on every github answer, 403 once spent. 0: none.
    void setGithubBudget(int budget, std::chrono::seconds window);
    // gitlab, gitea, bitbucket: at most `requests` in each window of `window`, 429 with
    // Retry-After beyond them. 0: no limit.
    void setRequestWindow(Kind kind, int requests, std::chrono::seconds window);
    // gitea's migration request takes this long on the server before its work (0: no wait).
    void setGiteaMigrationTime(std::chrono::milliseconds time);

    // A copy of an account's repositories (owner: login, an organisation, or workspace for bitbucket).
    std::vector<Repository> repositories(Kind kind, const std::string& owner) const;
    // Looked up by path (gitlab path, bitbucket slug, else name), without regard to case.
    std::optional<Repository> repository(Kind kind, const std::string& owner, const std::string& path) const;
    // The bare git repository behind a repository, made (with its seeded commits) if needed;
    // empty when there is no such repository. Raises GitError when git fails.
    std::string gitDirectory(Kind kind, const std::string& owner, const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hostsim
