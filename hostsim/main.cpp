// hostsim: serves the four hosting interfaces from a seed file on 127.0.0.1 until killed.
#include "hostsim/server.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

const char* const usage =
    "usage: hostsim --seed FILE [--tls [--ca-dir DIR]] [--port N] [--credentials-out FILE] [--slow MS] [--localhost]\n"
    "               [--github-budget N/SECONDS] [--rate-window N/SECONDS] [--refuse-every N/SECONDS]\n"
    "               [--migration-ms MS]\n"
    "  --slow MS      every answer comes MS milliseconds late, as from a slow service\n"
    "  --localhost    the addresses it gives name localhost rather than 127.0.0.1\n"
    "  --github-budget N/SECONDS   github's primary limit: N requests per token in each SECONDS\n"
    "  --rate-window N/SECONDS     gitlab, gitea, bitbucket: N requests in each SECONDS, then 429\n"
    "  --refuse-every N/SECONDS    every Nth request refused as a rate limit with Retry-After SECONDS\n"
    "  --migration-ms MS           a gitea migration takes MS milliseconds on the server\n";

// "N/SECONDS", each a decimal number of at most 6 digits, N from 1.
struct Rate {
    int count = 0;
    int seconds = 0;
};

struct Arguments {
    std::string seed;
    std::string caDir;
    std::string credentialsOut;
    bool tls = false;
    bool namedLocalhost = false;
    int port = 0;
    int slowMs = 0;
    int migrationMs = 0;
    Rate githubBudget;
    Rate rateWindow;
    Rate refuseEvery;
};

// A decimal number of at most `digits` digits; -1 otherwise.
int number(const std::string& text, std::size_t digits)
{
    if (text.empty() || text.size() > digits || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
}

bool rate(const std::string& text, Rate& into)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    into = {number(text.substr(0, slash), 6), number(text.substr(slash + 1), 6)};
    return into.count > 0 && into.seconds >= 0;
}

bool parse(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--tls") {
            arguments.tls = true;
        } else if (option == "--localhost") {
            arguments.namedLocalhost = true;
        } else if (option == "--seed" && hasValue) {
            arguments.seed = argv[++i];
        } else if (option == "--ca-dir" && hasValue) {
            arguments.caDir = argv[++i];
        } else if (option == "--credentials-out" && hasValue) {
            arguments.credentialsOut = argv[++i];
        } else if (option == "--port" && hasValue) {
            arguments.port = number(argv[++i], 5);
            if (arguments.port < 0 || arguments.port > 65535)
                return false;
        } else if (option == "--slow" && hasValue) {
            arguments.slowMs = number(argv[++i], 6);
            if (arguments.slowMs < 0)
                return false;
        } else if (option == "--migration-ms" && hasValue) {
            arguments.migrationMs = number(argv[++i], 7);
            if (arguments.migrationMs < 0)
                return false;
        } else if (option == "--github-budget" && hasValue) {
            if (!rate(argv[++i], arguments.githubBudget))
                return false;
        } else if (option == "--rate-window" && hasValue) {
            if (!rate(argv[++i], arguments.rateWindow))
                return false;
        } else if (option == "--refuse-every" && hasValue) {
            if (!rate(argv[++i], arguments.refuseEvery))
                return false;
        } else {
            return false;
        }
    }
    return !arguments.seed.empty();
}

// A plain credentials file (5-line records) for the seed's accounts. It holds the tokens,
// so only its owner may read it.
bool writeCredentials(const std::string& path, const hostsim::Seed& seed, const hostsim::Server& server)
{
    std::string text;
    for (const hostsim::SeedAccount& account : seed.accounts) {
        const std::string word = hostsim::kindWord(account.kind);
        const std::string id =
            account.kind == hostsim::Kind::Bitbucket
                ? (account.workspace.empty() ? account.login : account.workspace) + "," + account.email
                : account.login;
        text += "hostsim " + word + " account " + account.login + "\n";
        text += "hostsim-" + word + "-" + account.login + "\n";
        text += server.baseUrl(account.kind) + "\n" + id + "\n" + account.token + "\n";
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::cerr << usage;
        return 2;
    }
    // Block the stop signals before any thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        hostsim::Seed seed = hostsim::Seed::fromFile(arguments.seed);
        hostsim::Server server(
            seed, hostsim::ServerOptions{arguments.tls, arguments.caDir, arguments.port, {}, arguments.namedLocalhost});
        server.start();
        // One fault answers a request: a refusal comes at once, without the latency below.
        if (arguments.refuseEvery.count > 0) {
            hostsim::Fault refusal{hostsim::FaultType::RateLimit};
            refusal.every = arguments.refuseEvery.count;
            refusal.retryAfter = arguments.refuseEvery.seconds;
            server.addFault(refusal);
        }
        if (arguments.slowMs > 0) {
            hostsim::Fault slow{hostsim::FaultType::Delay};
            slow.delayMs = arguments.slowMs;
            server.addFault(slow);
        }
        if (arguments.githubBudget.count > 0)
            server.setGithubBudget(arguments.githubBudget.count, std::chrono::seconds(arguments.githubBudget.seconds));
        if (arguments.rateWindow.count > 0)
            for (hostsim::Kind kind : {hostsim::Kind::Gitlab, hostsim::Kind::Gitea, hostsim::Kind::Bitbucket})
                server.setRequestWindow(kind, arguments.rateWindow.count,
                                        std::chrono::seconds(arguments.rateWindow.seconds));
        server.setGiteaMigrationTime(std::chrono::milliseconds(arguments.migrationMs));
        if (!arguments.credentialsOut.empty() && !writeCredentials(arguments.credentialsOut, seed, server)) {
            std::cerr << "hostsim: cannot write " << arguments.credentialsOut << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        for (hostsim::Kind kind : hostsim::allKinds)
            std::cout << hostsim::kindWord(kind) << " " << server.baseUrl(kind) << "\n";
        if (arguments.tls)
            std::cout << "ca " << server.caFile() << "\n";
        std::cout << std::flush;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "hostsim: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
