// Lists 10,000 repositories through the real window (offscreen) for a gitea account
// (200 pages of 50) and a github account (100 pages of 100), and
// times the same HTTP requests made alone with the same client in the same run. The
// clock runs from the click to the window's runFinished signal (the last row shown).
// Beside the ratio: the time to the first row shown, and the longest time the window's
// event loop went without running (a 1 ms timer probe that notes the gaps between its
// ticks), and the processor time the whole process (simulator included) used for each.
// Then the gitea listing through repodesk-cli list --json > file against the same requests
// from a process of their own (the same start and client) and from this process; runs
// taken in turn, so that a change in the machine's load touches both alike.
// Prints figures; asserts nothing.
#include "bench/listing/requests_alone.h"
#include "bench/listing/window_listing.h"
#include "bench/window_bench_support.h"
#include "hostsim/server.h"
#include "repodesk/window/Unit1.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::account;
using bench::baseUrl;
using bench::median;
using bench::peakMegabytes;
using bench::processorSeconds;
using bench::secondsSince;

constexpr int kRepositories = 10000;
constexpr int kRuns = 3;
constexpr int kCliRuns = 9; // a process start varies more than a listing

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir caDir;
    bench::prepareWindowBenchmark(caDir);

    hostsim::Seed seed;
    seed.accounts = {account(hostsim::Kind::Gitea, kRepositories), account(hostsim::Kind::Github, kRepositories)};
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
        credentials.write(
            ("benchmark account\n" + word + "-bench\n" + server.baseUrl(kind) + "\nbench\ntoken-" + word + "\n")
                .c_str());
    }
    credentials.close();

    bench::PrintingPrompts prompts;
    repodesk::TForm1 form({}, programDir.path(), prompts);
    bench::showSettled(form);
    auto* list = form.findChild<QPushButton*>("List");
    const QAbstractItemModel* table = form.findChild<QTableView*>("ListView1")->model();

    std::printf("listing %d repositories over HTTPS, median of %d runs\n", kRepositories, kRuns);
    std::printf("%-7s %6s %9s %11s %10s %7s %14s %16s %19s %15s %14s\n", "kind", "rows", "requests", "window (s)",
                "alone (s)", "ratio", "first row (s)", "first page alone (s)", "longest stall (ms)", "window cpu (s)",
                "alone cpu (s)");
    const std::pair<int, hostsim::Kind> accounts[] = {{0, hostsim::Kind::Gitea}, {1, hostsim::Kind::Github}};
    for (const auto& [index, kind] : accounts) {
        form.ComboBox1Change(index);
        std::vector<double> window, alone, firstRow, firstPage, stall, windowCpu, aloneCpu;
        int requests = 0;
        for (int run = 0; run < kRuns; ++run) {
            const double cpuBefore = processorSeconds();
            const bench::Listing listing = bench::listThroughWindow(form, list, table);
            windowCpu.push_back(processorSeconds() - cpuBefore);
            window.push_back(listing.seconds);
            firstRow.push_back(listing.firstRow);
            stall.push_back(listing.longestStall);
            QApplication::processEvents();

            const double cpuAlone = processorSeconds();
            const auto start = std::chrono::steady_clock::now();
            const bench::Requests made =
                bench::requestsAlone(form.IdHTTP1(), baseUrl(server, kind), kind == hostsim::Kind::Github);
            alone.push_back(secondsSince(start));
            requests = made.count;
            firstPage.push_back(made.firstPage);
            aloneCpu.push_back(processorSeconds() - cpuAlone);
        }
        const double windowSeconds = median(window);
        const double aloneSeconds = median(alone);
        std::printf("%-7s %6d %9d %11.3f %10.3f %7.2f %14.3f %20.3f %18.1f %15.3f %14.3f\n", hostsim::kindWord(kind),
                    table->rowCount(), requests, windowSeconds, aloneSeconds, windowSeconds / aloneSeconds,
                    median(firstRow), median(firstPage), median(stall) * 1000, median(windowCpu), median(aloneCpu));
    }
    std::printf("peak memory (ru_maxrss): %.1f MB; %.1f MB with the simulator alone, before the window\n",
                peakMegabytes(), peakAfterSimulator);

    // The same gitea listing as a script runs it: repodesk-cli list --json > file, a process
    // of its own with the credentials file in its configuration folder.
    QTemporaryDir configHome;
    QDir(configHome.path()).mkpath("repodesk");
    QFile::copy(programDir.filePath("noenc-urls-pats.txt"), configHome.filePath("repodesk/noenc-urls-pats.txt"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configHome.path());
    std::vector<double> cli, aloneProcess, alone;
    qint64 bytes = 0;
    auto timed = [&](const QString& program, const QStringList& arguments, const QString& output) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(output);
        const auto start = std::chrono::steady_clock::now();
        process.start(program, arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
            std::exit(1);
        }
        return secondsSince(start);
    };
    for (int run = 0; run < kCliRuns; ++run) {
        cli.push_back(timed(QStringLiteral(REPODESK_CLI), {"list", "gitea-bench", "--json", "--quiet"},
                            configHome.filePath("listing.json")));
        bytes = QFileInfo(configHome.filePath("listing.json")).size();
        aloneProcess.push_back(
            timed(QStringLiteral(LISTING_REQUESTS), {baseUrl(server, hostsim::Kind::Gitea)}, QProcess::nullDevice()));
        const auto aloneStart = std::chrono::steady_clock::now();
        bench::requestsAlone(form.IdHTTP1(), baseUrl(server, hostsim::Kind::Gitea), false);
        alone.push_back(secondsSince(aloneStart));
    }
    std::printf("repodesk-cli list --json > file, gitea: %.3f s (process start included), %lld bytes of JSON\n"
                "  the same requests from a process of their own (listing-requests): %.3f s, ratio %.2f\n"
                "  the same requests from this process: %.3f s, ratio %.2f\n",
                median(cli), bytes, median(aloneProcess), median(cli) / median(aloneProcess), median(alone),
                median(cli) / median(alone));
    return 0;
}
