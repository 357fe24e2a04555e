// Lists 10,000 repositories through the real window (offscreen) for a gitea account
// (200 pages of 50) and a github account (pages of the service's default size), and
// times the same HTTP requests made alone with the same client in the same run.
// Prints figures; asserts nothing.
#include "bench/window_bench_support.h"
#include "hostsim/server.h"
#include "repodesk/Unit1.h"
#include "repodesk/listing_pages.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kRepositories = 10000;
constexpr int kRuns = 3;

hostsim::SeedAccount account(hostsim::Kind kind)
{
    hostsim::SeedAccount account;
    account.kind = kind;
    account.login = "bench";
    account.token = std::string("token-") + hostsim::kindWord(kind);
    for (int i = 0; i < kRepositories; ++i) {
        hostsim::SeedRepository repository;
        repository.name = "repo-" + std::to_string((i * 7919) % kRepositories);  // not in name order
        repository.description = "Repository number " + std::to_string(i) + " of the benchmark account";
        repository.empty = i % 10 == 0;
        account.repositories.push_back(repository);
    }
    return account;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The listing's requests alone: the same addresses, headers and client, no window work.
int requestsAlone(repodesk::HttpClient& client, const hostsim::Server& server, hostsim::Kind kind)
{
    const QString base = QString::fromStdString(server.baseUrl(kind));
    client.clearCustomHeaders();
    int requests = 0;
    if (kind == hostsim::Kind::Gitea) {
        client.addCustomHeader("Authorization: token token-gitea");
        for (int page = 1;; ++page) {
            ++requests;
            const repodesk::HttpResponse answer =
                client.get(base + "/user/repos?page=" + QString::number(page) + "&limit=50");
            if (!answer.header("Link").contains("rel=\"next\""))
                break;
        }
    } else {
        client.addCustomHeader("Authorization: bearer token-github");
        for (QString address = base + "/user/repos"; !address.isEmpty();) {
            ++requests;
            address = repodesk::nextLink(client.get(address).header("Link"), address);
        }
    }
    client.disconnect();
    return requests;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir caDir;
    bench::prepareWindowBenchmark(caDir);

    hostsim::Seed seed;
    seed.accounts = {account(hostsim::Kind::Gitea), account(hostsim::Kind::Github)};
    hostsim::Server server(seed, hostsim::ServerOptions{true, caDir.path().toStdString()});
    server.start();
    const double peakAfterSimulator = peakMegabytes();

    QApplication application(argc, argv);
    QTemporaryDir programDir;
    QFile credentials(programDir.filePath("noenc-urls-pats.txt"));
    if (!credentials.open(QIODevice::WriteOnly))
        return 1;
    for (hostsim::Kind kind : {hostsim::Kind::Gitea, hostsim::Kind::Github}) {
        const std::string word = hostsim::kindWord(kind);
        credentials.write(("benchmark account\n" + word + "-bench\n" + server.baseUrl(kind) + "\nbench\ntoken-" + word +
                           "\n")
                              .c_str());
    }
    credentials.close();

    bench::PrintingPrompts prompts;
    repodesk::TForm1 form({}, programDir.path(), prompts);
    form.show();
    auto* list = form.findChild<QPushButton*>("List");
    auto* table = form.findChild<QTreeWidget*>("ListView1");

    std::printf("listing %d repositories over HTTPS, median of %d runs\n", kRepositories, kRuns);
    std::printf("%-7s %6s %9s %12s %12s %7s\n", "kind", "rows", "requests", "window (s)", "alone (s)", "ratio");
    const std::pair<int, hostsim::Kind> accounts[] = {{0, hostsim::Kind::Gitea}, {1, hostsim::Kind::Github}};
    for (const auto& [index, kind] : accounts) {
        form.ComboBox1Change(index);
        std::vector<double> window, alone;
        int requests = 0;
        for (int run = 0; run < kRuns; ++run) {
            auto start = std::chrono::steady_clock::now();
            list->click();
            window.push_back(secondsSince(start));
            QApplication::processEvents();

            start = std::chrono::steady_clock::now();
            requests = requestsAlone(form.IdHTTP1(), server, kind);
            alone.push_back(secondsSince(start));
        }
        const double windowSeconds = median(window);
        const double aloneSeconds = median(alone);
        std::printf("%-7s %6d %9d %12.3f %12.3f %7.2f\n", hostsim::kindWord(kind), table->topLevelItemCount(), requests,
                    windowSeconds, aloneSeconds, windowSeconds / aloneSeconds);
    }
    std::printf("peak memory (ru_maxrss): %.1f MB; %.1f MB with the simulator alone, before the window\n",
                peakMegabytes(), peakAfterSimulator);
    return 0;
}
