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
    "  --slow MS      every answer comes MS milliseconds late, as from a slow service\n"
    "  --localhost    the addresses it gives name localhost rather than 127.0.0.1\n";

struct Arguments {
    std::string seed;
    std::string caDir;
    std::string credentialsOut;
    bool tls = false;
    bool namedLocalhost = false;
    int port = 0;
    int slowMs = 0;
};

// A decimal number of at most `digits` digits; -1 otherwise.
int number(const std::string& text, std::size_t digits)
{
    if (text.empty() || text.size() > digits || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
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
        if (arguments.slowMs > 0) {
            hostsim::Fault slow{hostsim::FaultType::Delay};
            slow.delayMs = arguments.slowMs;
            server.addFault(slow);
        }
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
