// The listing where it is long or far: 10,000 repositories of gitea and gitlab through the real
// window (offscreen) against a simulator that answers each page 50 ms late, beside the same
// page requests from a plain client one at a time and 4 at a time (the floor of a listing with
// 4 pages in flight); and 100,000 gitea repositories (2,000 pages) against a simulator without
// delay: the time, the window's processor time over that of the same requests made alone, the
// longest stall of the window's event loop on the first listing and on listing again (which
// clears the table of the first), and the peak memory per row (after the simulator has answered
// every page once). Runs taken in turn, so that a change in the machine's load touches both
// sides alike. Prints figures; asserts nothing.
// With the argument "large", only the 100,000 rows.
#include "bench/listing/requests_alone.h"
#include "bench/listing/window_listing.h"
#include "bench/window_bench_support.h"
#include "hostsim/server.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

using bench::account;
using bench::baseUrl;
using bench::median;

constexpr int kFarRepositories = 10000;
constexpr int kLargeRepositories = 100000;
constexpr int kDelayMs = 50;
constexpr int kRuns = 3;

// The pages of the benchmark account as repodesk asks for them, and the credentials' header.
QStringList pages(const hostsim::Server& server, hostsim::Kind kind, int repositories)
{
    QStringList addresses;
    const QString base = baseUrl(server, kind);
    if (kind == hostsim::Kind::Gitea)
        for (int page = 1; page <= (repositories + 49) / 50; ++page)
            addresses << base + "/user/repos?page=" + QString::number(page) + "&limit=50";
    else
        for (int page = 1; page <= (repositories + 99) / 100; ++page)
            addresses << base + "/users/bench/projects?page=" + QString::number(page) + "&per_page=100";
    return addresses;
}

QString header(hostsim::Kind kind)
{
    return kind == hostsim::Kind::Gitea ? QStringLiteral("Authorization: token token-gitea")
                                        : QStringLiteral("PRIVATE-TOKEN: token-gitlab");
}

void writeRecord(QFile& file, const hostsim::Server& server, hostsim::Kind kind)
{
    const std::string word = hostsim::kindWord(kind);
    file.write(
        ("benchmark account\n" + word + "-bench\n" + server.baseUrl(kind) + "\nbench\ntoken-" + word + "\n").c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir caDir;
    bench::prepareWindowBenchmark(caDir);

    hostsim::Seed farSeed;
    farSeed.accounts = {account(hostsim::Kind::Gitea, kFarRepositories),
                        account(hostsim::Kind::Gitlab, kFarRepositories)};
    hostsim::Server far(farSeed, hostsim::ServerOptions{true, caDir.path().toStdString()});
    far.start();
    hostsim::Fault late{hostsim::FaultType::Delay, "page="};
    late.delayMs = kDelayMs;
    far.addFault(late);
    // Each simulator issues its certificate from a CA of its own: the client trusts both.
    QTemporaryDir largeCaDir;
    hostsim::Seed largeSeed;
    largeSeed.accounts = {account(hostsim::Kind::Gitea, kLargeRepositories)};
    hostsim::Server large(largeSeed, hostsim::ServerOptions{true, largeCaDir.path().toStdString()});
    large.start();
    QFile bundle(caDir.filePath("both.pem"));
    for (const std::string& file : {far.caFile(), large.caFile()}) {
        QFile ca(QString::fromStdString(file));
        if (!ca.open(QIODevice::ReadOnly) || !bundle.open(QIODevice::Append))
            return 1;
        bundle.write(ca.readAll());
        bundle.close();
    }
    qputenv("CURL_CA_BUNDLE", QFile::encodeName(bundle.fileName()));

    QApplication application(argc, argv);
    QTemporaryDir programDir;
    QFile credentials(programDir.filePath("noenc-urls-pats.txt"));
    if (!credentials.open(QIODevice::WriteOnly))
        return 1;
    writeRecord(credentials, far, hostsim::Kind::Gitea);
    writeRecord(credentials, far, hostsim::Kind::Gitlab);
    writeRecord(credentials, large, hostsim::Kind::Gitea);
    credentials.close();

    bench::PrintingPrompts prompts;
    repodesk::TForm1 form({}, programDir.path(), prompts);
    bench::showSettled(form);
    auto* list = form.findChild<QPushButton*>("List");
    const QAbstractItemModel* table = form.findChild<QTableView*>("ListView1")->model();

    const std::pair<int, hostsim::Kind> farAccounts[] = {{0, hostsim::Kind::Gitea}, {1, hostsim::Kind::Gitlab}};
    // "large": the 100,000 rows only, for a profile of them.
    const bool largeOnly = argc > 1 && std::strcmp(argv[1], "large") == 0;
    if (!largeOnly) {
        std::printf("listing %d repositories, each page answered %d ms late, median of %d runs\n", kFarRepositories,
                    kDelayMs, kRuns);
        std::printf("%-7s %6s %11s %17s %16s %16s %14s\n", "kind", "rows", "window (s)", "one at a time (s)",
                    "4 at a time (s)", "window / 4 at a time", "window / one at a time");
    }
    for (const auto& [index, kind] : farAccounts) {
        if (largeOnly)
            break;
        form.ComboBox1Change(index);
        const QStringList addresses = pages(far, kind, kFarRepositories);
        std::vector<double> window, serial, four;
        for (int run = 0; run < kRuns; ++run) {
            window.push_back(bench::listThroughWindow(form, list, table).seconds);
            QApplication::processEvents();
            auto start = std::chrono::steady_clock::now();
            bench::pagesAtOnce(addresses, header(kind), 1);
            serial.push_back(bench::secondsSince(start));
            start = std::chrono::steady_clock::now();
            bench::pagesAtOnce(addresses, header(kind), 4);
            four.push_back(bench::secondsSince(start));
        }
        std::printf("%-7s %6d %11.3f %17.3f %16.3f %20.2f %22.2f\n", hostsim::kindWord(kind), table->rowCount(),
                    median(window), median(serial), median(four), median(window) / median(four),
                    median(window) / median(serial));
    }

    std::printf("\nlisting %d gitea repositories (%d pages), then listing them again\n", kLargeRepositories,
                kLargeRepositories / 50);
    std::printf("%-14s %11s %10s %15s %14s %10s %19s\n", "listing", "window (s)", "alone (s)", "window cpu (s)",
                "alone cpu (s)", "cpu ratio", "longest stall (ms)");
    form.ComboBox1Change(2);
    // The simulator's threads take memory of their own while they answer (it is in this
    // process): it answers every page once, 4 at a time as the window asks them, before the
    // peak is taken, so that what follows is the window's.
    bench::pagesAtOnce(pages(large, hostsim::Kind::Gitea, kLargeRepositories), header(hostsim::Kind::Gitea), 4);
    const double peakBefore = bench::peakMegabytes();
    double peakFirst = 0;
    for (const char* name : {"first", "again"}) {
        const double cpuBefore = bench::processorSeconds();
        const bench::Listing listing = bench::listThroughWindow(form, list, table);
        const double windowCpu = bench::processorSeconds() - cpuBefore;
        QApplication::processEvents();
        const double cpuAlone = bench::processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        bench::requestsAlone(form.IdHTTP1(), baseUrl(large, hostsim::Kind::Gitea), false);
        const double alone = bench::secondsSince(start);
        const double aloneCpu = bench::processorSeconds() - cpuAlone;
        std::printf("%-14s %11.3f %10.3f %15.3f %14.3f %10.2f %19.1f\n", name, listing.seconds, alone, windowCpu,
                    aloneCpu, windowCpu / aloneCpu, listing.longestStall * 1000);
        if (peakFirst == 0)
            peakFirst = bench::peakMegabytes();
    }
    const auto perRow = [&](double peak) { return (peak - peakBefore) * 1024 / table->rowCount(); };
    std::printf("rows %d; peak memory (ru_maxrss) %.1f MB, %.1f MB before the first listing, %.1f MB after it: "
                "%.2f KB a row (%.2f KB after the first listing)\n",
                table->rowCount(), bench::peakMegabytes(), peakBefore, peakFirst, perRow(bench::peakMegabytes()),
                perRow(peakFirst));
    return 0;
}
