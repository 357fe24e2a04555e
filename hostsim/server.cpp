#include "hostsim/server.h"

#include "hostsim/api.h"
#include "hostsim/faults.h"
#include "hostsim/git_http.h"
#include "hostsim/git_store.h"
#include "hostsim/rate_limits.h"
#include "hostsim/tls_ca.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace hostsim {

std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (sameName(key, name))
            return value;
    return {};
}

namespace {

struct ActiveFault {
    Fault fault;
    int seen = 0;
    int fired = 0;
};

// A directory made for this server and removed with it.
class TemporaryDirectory {
public:
    TemporaryDirectory() = default;
    explicit TemporaryDirectory(const char* stem)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory in " +
                                     std::filesystem::temp_directory_path().string());
        path_ = pattern;
    }
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TemporaryDirectory& operator=(TemporaryDirectory&& other) noexcept
    {
        std::swap(path_, other.path_);
        return *this;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Headers the server library adds to each request for its handlers; not sent by the client.
bool addedByLibrary(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

} // namespace

struct Server::Impl {
    ServerOptions options;
    mutable std::mutex mutex; // guards everything below that changes while the server runs
    State state;
    bool githubImportLegacy = false;
    bool gitlabDotCom = false;
    std::vector<RecordedRequest> recorded;
    std::vector<ActiveFault> faults;
    int inFlight = 0;
    int mostInFlight = 0;
    std::chrono::milliseconds giteaMigrationTime{0};
    RateLimits limits; // guarded by its own mutex

    TemporaryDirectory caDirectory;
    std::string caFile;
    TemporaryDirectory gitDirectory;
    GitStore git;
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    int port = 0;

    Impl(const Seed& seed, ServerOptions opts)
        : options(std::move(opts)), state(seed),
          gitDirectory(options.gitRoot.empty() ? TemporaryDirectory("hostsim-git") : TemporaryDirectory()),
          git(options.gitRoot.empty() ? gitDirectory.path() : options.gitRoot)
    {
        std::filesystem::create_directories(git.root());
    }

    ApiContext context() { return ApiContext{state, root(), githubImportLegacy, gitlabDotCom, &git}; }

    std::string root() const
    {
        return std::string(options.tls ? "https" : "http") + "://" +
               (options.namedLocalhost ? "localhost" : "127.0.0.1") + ":" + std::to_string(port);
    }

    void handle(const httplib::Request& request, httplib::Response& response);
    std::optional<Fault> faultFor(const httplib::Request& request);
    void dispatch(const httplib::Request& request, httplib::Response& response);
};

std::optional<Fault> Server::Impl::faultFor(const httplib::Request& request)
{
    std::optional<Fault> chosen;
    for (ActiveFault& active : faults) {
        if (request.target.find(active.fault.targetContains) == std::string::npos ||
            request.body.find(active.fault.bodyContains) == std::string::npos)
            continue;
        ++active.seen;
        const int past = active.seen - active.fault.after;
        const bool due = past > 0 && (active.fault.every <= 0 || past % active.fault.every == 0) &&
                         (active.fault.times < 0 || active.fired < active.fault.times);
        if (due && !chosen) {
            ++active.fired;
            chosen = active.fault;
        }
    }
    return chosen;
}

void Server::Impl::handle(const httplib::Request& request, httplib::Response& response)
{
    std::optional<Fault> fault;
    std::chrono::milliseconds migrationTime{0};
    // Counted from here until the answer is made (a dripping or cut body goes out after it).
    struct InFlight {
        Impl& impl;
        explicit InFlight(Impl& server) : impl(server)
        {
            std::lock_guard lock(impl.mutex);
            impl.mostInFlight = std::max(impl.mostInFlight, ++impl.inFlight);
        }
        ~InFlight()
        {
            std::lock_guard lock(impl.mutex);
            --impl.inFlight;
        }
    } counted(*this);
    {
        std::lock_guard lock(mutex);
        migrationTime = giteaMigrationTime;
        RecordedRequest record{request.method, request.target, {}, request.body, std::chrono::steady_clock::now()};
        for (const auto& [name, value] : request.headers)
            if (!addedByLibrary(name))
                record.headers.emplace_back(name, value);
        recorded.push_back(std::move(record));
        fault = faultFor(request);
    }
    const FaultType type = fault ? fault->type : FaultType::Delay;
    if (fault && type == FaultType::Delay)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault && type == FaultType::Status500)
        return answerJson(response, 500, Json{{"message", "Internal Server Error"}});
    if (fault && type == FaultType::Answer) {
        response.status = fault->status;
        response.set_content(fault->body, "application/json; charset=utf-8");
        return;
    }
    if (fault && type == FaultType::Redirect)
        return answerRedirect(*fault, response);
    if (fault && type == FaultType::HugeBody)
        return answerHugeBody(*fault, response);
    const std::optional<Kind> kind = apiKind(request.target);
    if (fault && type == FaultType::RateLimit && kind)
        return answerRateLimited(*kind, *fault, response);
    if (kind && limits.refuses(*kind, request, response))
        return;
    // gitea clones the source before it answers a migration.
    if (kind == Kind::Gitea && request.method == "POST" && request.path.ends_with("/repos/migrate"))
        std::this_thread::sleep_for(migrationTime);

    const bool repeated = fault && (type == FaultType::RepeatedPage || type == FaultType::EndlessPages);
    try {
        if (repeated) {
            httplib::Request firstPage = request;
            firstPage.params.erase("page");
            firstPage.params.emplace("page", "1");
            dispatch(firstPage, response);
        } else {
            dispatch(request, response);
        }
    } catch (const std::exception& error) {
        answerJson(response, 500, Json{{"message", std::string("Internal Server Error: ") + error.what()}});
    }
    if (kind)
        limits.announce(*kind, request, response);

    if (fault && type == FaultType::Rewrite && !fault->find.empty()) {
        for (size_t at = response.body.find(fault->find); at != std::string::npos;
             at = response.body.find(fault->find, at + fault->body.size()))
            response.body.replace(at, fault->find.size(), fault->body);
    }
    if (fault && type == FaultType::SelfLinkingNextPage)
        announceNextPage(response, root() + request.target);
    if (repeated) {
        const int page = pageParameter(request, "page", 1, 1 << 30);
        std::string next;
        {
            std::lock_guard lock(mutex);
            const ApiContext api = context();
            next = pageLink(api, ApiRequest{request, {}, request.target.substr(0, request.target.find('?'))}, "page",
                            page + 1);
        }
        if (type == FaultType::EndlessPages)
            appendToNames(response, "-p" + std::to_string(page));
        announceNextPage(response, next);
    }
    if (fault && type == FaultType::DeepNesting)
        nestDescription(response, fault->depth);
    if (fault && type == FaultType::Drip)
        drip(response, fault->delayMs);

    if (fault && fault->type == FaultType::MalformedJson) {
        response.body.resize(response.body.size() / 2);
        if (response.body.empty())
            response.body = "{";
    }
    if (fault && fault->type == FaultType::Cut) {
        // Promise the whole body, send half of it and drop the connection.
        auto content = std::make_shared<std::string>(std::move(response.body));
        const size_t promised = std::max<size_t>(content->size(), 16);
        if (response.status == 204)
            response.status = 200;
        response.body.clear();
        std::string type = response.get_header_value("Content-Type");
        response.set_content_provider(promised, type.empty() ? "application/json" : type.c_str(),
                                      [content](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write(content->data(), content->size() / 2);
                                          return false;
                                      });
    }
}

void Server::Impl::dispatch(const httplib::Request& request, httplib::Response& response)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (auto segments = segmentsAfter(path, "/git"))
        return serveGit(mutex, state, git, request, *segments, response);
    struct Route {
        const char* prefix;
        void (*handler)(ApiContext&, const ApiRequest&, httplib::Response&);
    };
    static const Route routes[] = {{"/github", handleGithub},
                                   {"/gitlab/api/v4", handleGitlab},
                                   {"/gitea/api/v1", handleGitea},
                                   {"/bitbucket/2.0/repositories", handleBitbucket},
                                   {"/bitbucket/2.0/user", handleBitbucketUser}};
    for (const Route& route : routes) {
        auto segments = segmentsAfter(path, route.prefix);
        if (!segments)
            continue;
        std::lock_guard lock(mutex);
        ApiContext api = context();
        route.handler(api, ApiRequest{request, std::move(*segments), path}, response);
        return;
    }
    answerJson(response, 404, Json{{"message", "Not Found"}});
}

Server::Server(const Seed& seed, ServerOptions options) : impl_(std::make_unique<Impl>(seed, std::move(options))) {}

Server::~Server()
{
    stop();
}

void Server::start()
{
    if (impl_->http)
        return;
    Impl& impl = *impl_;
    if (impl.options.tls) {
        TlsMaterial material = makeTlsMaterial();
        std::string directory = impl.options.caDir;
        if (directory.empty()) {
            impl.caDirectory = TemporaryDirectory("hostsim-ca");
            directory = impl.caDirectory.path();
        }
        std::filesystem::create_directories(directory);
        impl.caFile = (std::filesystem::path(directory) / "hostsim-ca.pem").string();
        std::ofstream out(impl.caFile, std::ios::binary | std::ios::trunc);
        out << material.caPem;
        if (!out.flush())
            throw std::runtime_error("cannot write the CA certificate " + impl.caFile);
        auto server = std::make_unique<httplib::SSLServer>(material.serverCertificate.get(), material.serverKey.get());
        if (!server->is_valid())
            throw std::runtime_error("cannot set up TLS for the server");
        impl.http = std::move(server);
    } else {
        impl.http = std::make_unique<httplib::Server>();
    }
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        impl_->handle(request, response);
    };
    // Headers and body go out as separate writes; without this the body waits for
    // the client's delayed acknowledgement, some 40 ms per answer.
    impl.http->set_tcp_nodelay(true);
    const char* anything = "[\\s\\S]*";
    impl.http->Get(anything, handler);
    impl.http->Post(anything, handler);
    impl.http->Put(anything, handler);
    impl.http->Patch(anything, handler);
    impl.http->Delete(anything, handler);
    impl.http->Options(anything, handler);

    if (impl.options.port == 0) {
        impl.port = impl.http->bind_to_any_port("127.0.0.1");
    } else {
        impl.port = impl.options.port;
        if (!impl.http->bind_to_port("127.0.0.1", impl.options.port))
            impl.port = -1;
    }
    if (impl.port <= 0) {
        impl.http.reset();
        throw std::runtime_error("cannot listen on 127.0.0.1" +
                                 (impl.options.port ? ":" + std::to_string(impl.options.port) : std::string()));
    }
    // A client that hangs up while a TLS answer is written would otherwise end the whole process.
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    impl.thread = std::thread([&impl] { impl.http->listen_after_bind(); });
    // The socket already accepts connections; wait for the loop so that stop() can end it.
    while (!impl.http->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Server::stop()
{
    if (!impl_->http)
        return;
    impl_->http->stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
    impl_->http.reset();
}

int Server::port() const
{
    return impl_->port;
}

std::string Server::rootUrl() const
{
    return impl_->root();
}

std::string Server::baseUrl(Kind kind) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->context().baseUrl(kind);
}

std::string Server::cloneUrl(Kind kind, const std::string& owner, const std::string& path) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->context().cloneUrl(kind, owner, path);
}

std::string Server::caFile() const
{
    return impl_->caFile;
}

std::vector<RecordedRequest> Server::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

std::vector<RecordedRequest> Server::requests(const std::string& method) const
{
    std::vector<RecordedRequest> matching;
    for (const auto& request : requests())
        if (request.method == method)
            matching.push_back(request);
    return matching;
}

void Server::clearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->recorded.clear();
    impl_->mostInFlight = impl_->inFlight;
}

int Server::mostInFlight() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->mostInFlight;
}

void Server::addFault(const Fault& fault)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.push_back(ActiveFault{fault});
}

void Server::clearFaults()
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

void Server::setGithubImportLegacy(bool legacy)
{
    std::lock_guard lock(impl_->mutex);
    impl_->githubImportLegacy = legacy;
}

void Server::setGitlabDotCom(bool dotCom)
{
    std::lock_guard lock(impl_->mutex);
    impl_->gitlabDotCom = dotCom;
}

void Server::setGithubBudget(int budget, std::chrono::seconds window)
{
    impl_->limits.setGithubBudget(budget, window);
}

void Server::setRequestWindow(Kind kind, int requests, std::chrono::seconds window)
{
    impl_->limits.setRequestWindow(kind, requests, window);
}

void Server::setGiteaMigrationTime(std::chrono::milliseconds time)
{
    std::lock_guard lock(impl_->mutex);
    impl_->giteaMigrationTime = time;
}

std::vector<Repository> Server::repositories(Kind kind, const std::string& owner) const
{
    std::lock_guard lock(impl_->mutex);
    const Account* account = impl_->state.accountByOwner(kind, owner);
    return account ? account->repositories : std::vector<Repository>();
}

std::optional<Repository> Server::repository(Kind kind, const std::string& owner, const std::string& path) const
{
    std::lock_guard lock(impl_->mutex);
    Account* account = impl_->state.accountByOwner(kind, owner);
    Repository* repo = account ? State::repositoryByPath(*account, path) : nullptr;
    return repo ? std::optional<Repository>(*repo) : std::nullopt;
}

} // namespace hostsim

namespace hostsim {

std::string Server::gitDirectory(Kind kind, const std::string& owner, const std::string& path)
{
    std::lock_guard lock(impl_->mutex);
    Account* account = impl_->state.accountByOwner(kind, owner);
    Repository* repo = account ? State::repositoryByPath(*account, path) : nullptr;
    return repo ? impl_->git.ensure(*repo, *account) : std::string();
}

} // namespace hostsim
