// Bulk work against hostsim over HTTPS with 100 ms per request and gitea migrations of 1 s
// on the server: deletions on gitea and gitlab, migrations from gitlab to a gitea target, and
// github deletions (paced a second apart), each through repodesk-cli (a process of its own)
// and through the real window (offscreen). In the same run the same requests go from a plain
// client, one at a time and 4 at a time (migrations 3): each figure is printed with its ratio
// over the one-at-a-time requests and over the concurrent ones (for github over its pacing
// floor, one mutation a second). Every measurement starts on a simulator of its own.
// Prints figures; asserts nothing.
//
//   bulk_bench [deletions, default 200] [migrations, default 50] [github deletions, default 20]
#include "bench/bulk/plain_requests.h"
#include "bench/window_bench_support.h"
#include "hostsim/server.h"
#include "repodesk/engine/http/request_text.h"
#include "repodesk/engine/services/request_bodies.h"
#include "repodesk/window/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using hostsim::Kind;

constexpr int kLatencyMs = 100;
constexpr int kMigrationMs = 1000;

int argument(int argc, char** argv, int index, int fallback)
{
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

QString bulkName(int i)
{
    return QStringLiteral("bulk-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
}

QStringList bulkNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << bulkName(i);
    return names;
}

hostsim::SeedAccount account(Kind kind, const std::string& login, int repositories)
{
    hostsim::SeedAccount account;
    account.kind = kind;
    account.login = login;
    account.token = "token-" + login + "-" + hostsim::kindWord(kind);
    for (int i = 0; i < repositories; ++i) {
        hostsim::SeedRepository repository;
        repository.name = bulkName(i).toStdString();
        repository.description = "Repository " + std::to_string(i + 1) + " of the benchmark";
        repository.empty = true;
        account.repositories.push_back(repository);
    }
    return account;
}

// A simulator of its own for one measurement: the source account of kind with count
// repositories, and an empty gitea target. 100 ms per request, 1 s per gitea migration.
class Simulator {
public:
    Simulator(const QTemporaryDir& caDir, Kind kind, int count)
    {
        hostsim::Seed seed;
        seed.accounts = {account(kind, "bench", count), account(Kind::Gitea, "tgt", 0)};
        server_ = std::make_unique<hostsim::Server>(seed, hostsim::ServerOptions{true, caDir.path().toStdString()});
        server_->start();
        hostsim::Fault late{hostsim::FaultType::Delay};
        late.delayMs = kLatencyMs;
        server_->addFault(late);
        server_->setGiteaMigrationTime(std::chrono::milliseconds(kMigrationMs));
        kind_ = kind;
    }

    QString base(Kind kind) const { return QString::fromStdString(server_->baseUrl(kind)); }
    QString token() const { return QString::fromStdString("token-bench-" + std::string(hostsim::kindWord(kind_))); }
    QString cloneUrl(const QString& name) const
    {
        return QString::fromStdString(server_->cloneUrl(kind_, "bench", name.toStdString()));
    }
    // The credentials file of repodesk and repodesk-cli: the source, then the target.
    void writeCredentials(const QString& path) const
    {
        const QString word = QString::fromLatin1(hostsim::kindWord(kind_));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::exit(1);
        file.write(("bench\n" + word + "-bench\n" + base(kind_) + "\nbench\n" + token() + "\n").toUtf8());
        file.write(("bench\ngitea-target\n" + base(Kind::Gitea) + "\ntgt\ntoken-tgt-gitea\n").toUtf8());
    }
    std::size_t left() const { return server_->repositories(kind_, "bench").size(); }
    std::size_t migrated() const { return server_->repositories(Kind::Gitea, "tgt").size(); }

private:
    std::unique_ptr<hostsim::Server> server_;
    Kind kind_ = Kind::Gitea;
};

// The source's requests as repodesk sends them.
struct SourceRequests {
    bench::PlainRequests settings;
    QString firstPage;
    std::function<QString(int)> deletion;
};

SourceRequests sourceRequests(const Simulator& simulator, Kind kind)
{
    const QString base = simulator.base(kind);
    const QString json = QStringLiteral("Content-Type: application/json");
    switch (kind) {
    case Kind::Gitlab:
        return {{{json, "PRIVATE-TOKEN: " + simulator.token()}, {}, {}},
                base + "/users/bench/projects?per_page=100&page=1",
                [base](int i) { return base + "/projects/bench%2f" + bulkName(i); }};
    case Kind::Github:
        return {{{json, "Authorization: bearer " + simulator.token()}, "bench", {}},
                base + "/user/repos?per_page=100",
                [base](int i) { return base + "/repos/bench/" + bulkName(i); }};
    default:
        return {{{json, "Authorization: token " + simulator.token()}, {}, {}},
                base + "/user/repos?page=1&limit=50",
                [base](int i) { return base + "/repos/bench/" + bulkName(i); }};
    }
}

// The program's window on a simulator: the account listed and every row checked.
class Window {
public:
    Window(const Simulator& simulator, bench::PrintingPrompts& prompts)
    {
        simulator.writeCredentials(directory_.filePath("noenc-urls-pats.txt"));
        form_ = std::make_unique<repodesk::TForm1>(QStringList{}, directory_.path(), prompts);
        form_->setDeleteChordQuery([] { return true; });
        form_->show();
        form_->ComboBox1Change(0);
        form_->ListClick();
        bench::waitForRun(*form_);
        form_->SelectAllClick();
    }
    double timed(void (repodesk::TForm1::*click)())
    {
        const auto start = std::chrono::steady_clock::now();
        (form_.get()->*click)();
        bench::waitForRun(*form_);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    repodesk::TForm1& form() { return *form_; }

private:
    QTemporaryDir directory_;
    std::unique_ptr<repodesk::TForm1> form_;
};

double timedCli(const Simulator& simulator, const QStringList& arguments)
{
    QTemporaryDir config;
    QDir(config.path()).mkpath("repodesk");
    simulator.writeCredentials(config.filePath("repodesk/noenc-urls-pats.txt"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start(QStringLiteral(REPODESK_CLI), QStringList{"--quiet"} + arguments);
    if (!process.waitForFinished(3600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "repodesk-cli %s failed: %s\n", qPrintable(arguments.join(' ')),
                     process.readAllStandardError().constData());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void printHeader()
{
    std::printf("%-44s %9s %13s %13s\n", "", "time (s)", "/ one at a", "/ concurrent");
    std::printf("%-44s %9s %13s %13s\n", "", "", "time", "(or pacing)");
}

void printRow(const char* what, double seconds, double oneAtATime, double floor)
{
    std::printf("%-44s %9.2f %13.2f %13.2f\n", what, seconds, seconds / oneAtATime, seconds / floor);
}

void printBaseline(const char* what, double seconds)
{
    std::printf("%-44s %9.2f\n", what, seconds);
}

void checkEmptied(const Simulator& simulator, const char* what)
{
    if (simulator.left() != 0)
        std::fprintf(stderr, "%s: %zu repositories left\n", what, simulator.left());
}

void deletions(const QTemporaryDir& caDir, bench::PrintingPrompts& prompts, Kind kind, int count, int inFlight)
{
    const QStringList names = bulkNames(count);
    const char* word = hostsim::kindWord(kind);
    auto plain = [&](int atOnce, double& listing, double& relisting) {
        const Simulator simulator(caDir, kind, count);
        const SourceRequests requests = sourceRequests(simulator, kind);
        listing = bench::timedListing(requests.settings, requests.firstPage);
        const double seconds =
            bench::timedRequests(requests.settings, count, atOnce,
                                 [&](repodesk::HttpClient& http, int i) { http.del(requests.deletion(i)); });
        checkEmptied(simulator, "plain client");
        relisting = bench::timedListing(requests.settings, requests.firstPage);
        return seconds;
    };
    double listing = 0;
    double relisting = 0;
    const double one = plain(1, listing, relisting);
    const double concurrent = inFlight > 1 ? plain(inFlight, listing, relisting) : one;
    // github: one mutation a second, the last one answered like any request.
    const double floor = inFlight > 1 ? concurrent : (count - 1) * 1.0 + one / count;

    double cli = 0;
    {
        const Simulator simulator(caDir, kind, count);
        cli = timedCli(simulator, QStringList{"delete", QString(word) + "-bench"} + names + QStringList{"--yes"});
        checkEmptied(simulator, "repodesk-cli");
    }
    double window = 0;
    {
        const Simulator simulator(caDir, kind, count);
        Window shown(simulator, prompts);
        window = shown.timed(&repodesk::TForm1::DeleteClick);
        checkEmptied(simulator, "window");
    }
    std::printf("\n%d deletions on %s (%d at once in repodesk)\n", count, word, inFlight);
    printBaseline("  plain client, listing pages", listing);
    printBaseline("  plain client, deletions one at a time", one);
    if (inFlight > 1)
        printBaseline(qPrintable(QString("  plain client, deletions %1 at a time").arg(inFlight)), concurrent);
    else
        printBaseline("  pacing floor, one a second", floor);
    printBaseline("  plain client, the listing after them", relisting);
    printRow("  repodesk-cli delete (listing + deletions)", cli, listing + one, listing + floor);
    printRow("  window Delete (deletions + listing after)", window, one + relisting, floor + relisting);
}

void migrations(const QTemporaryDir& caDir, bench::PrintingPrompts& prompts, int count)
{
    const QStringList names = bulkNames(count);
    auto plain = [&](int atOnce, double& listing) {
        const Simulator simulator(caDir, Kind::Gitlab, count);
        const SourceRequests source = sourceRequests(simulator, Kind::Gitlab);
        listing = bench::timedListing(source.settings, source.firstPage);
        bench::PlainRequests target{
            {"Content-Type: application/json", "Authorization: token token-tgt-gitea", "accept: application/json"},
            {},
            {repodesk::HttpLimits().answerBytes, std::chrono::minutes(60), std::chrono::seconds(0)}};
        const QString address = simulator.base(Kind::Gitea) + "/repos/migrate";
        const double seconds = bench::timedRequests(target, count, atOnce, [&](repodesk::HttpClient& http, int i) {
            const QString body = repodesk::giteaMigrationBody(
                {"bench", simulator.token()}, simulator.cloneUrl(names[i]), "gitlab-" + names[i], "Repository", "tgt");
            http.setContentType("application/json");
            http.post(address, body.toUtf8(), target.limits);
        });
        if (simulator.migrated() != std::size_t(count))
            std::fprintf(stderr, "plain client: %zu of %d migrated\n", simulator.migrated(), count);
        return seconds;
    };
    double listing = 0;
    const double one = plain(1, listing);
    const double concurrent = plain(3, listing);
    double cli = 0;
    {
        const Simulator simulator(caDir, Kind::Gitlab, count);
        cli = timedCli(simulator, QStringList{"migrate", "gitlab-bench"} + names +
                                      QStringList{"--to", "gitea-target", "--prefix"});
        if (simulator.migrated() != std::size_t(count))
            std::fprintf(stderr, "repodesk-cli: %zu of %d migrated\n", simulator.migrated(), count);
    }
    double window = 0;
    {
        const Simulator simulator(caDir, Kind::Gitlab, count);
        Window shown(simulator, prompts);
        shown.form().ComboBox2Change(int(shown.form().targets().labels.indexOf("gitea-target")));
        window = shown.timed(&repodesk::TForm1::MigrateClick);
        if (simulator.migrated() != std::size_t(count))
            std::fprintf(stderr, "window: %zu of %d migrated\n", simulator.migrated(), count);
    }
    std::printf("\n%d migrations from gitlab to a gitea target, %d ms each on the server (3 at once in repodesk)\n",
                count, kMigrationMs);
    printBaseline("  plain client, listing pages", listing);
    printBaseline("  plain client, migrations one at a time", one);
    printBaseline("  plain client, migrations 3 at a time", concurrent);
    printRow("  repodesk-cli migrate (listing + migrations)", cli, listing + one, listing + concurrent);
    printRow("  window Migrate", window, one, concurrent);
}

} // namespace

int main(int argc, char** argv)
{
    const int deletionCount = argument(argc, argv, 1, 200);
    const int migrationCount = argument(argc, argv, 2, 50);
    const int githubCount = argument(argc, argv, 3, 20);
    QTemporaryDir caDir;
    bench::prepareWindowBenchmark(caDir);
    QApplication application(argc, argv);
    bench::PrintingPrompts prompts;

    std::printf("bulk work over HTTPS, %d ms per request; one run each\n", kLatencyMs);
    printHeader();
    deletions(caDir, prompts, Kind::Gitea, deletionCount, 4);
    deletions(caDir, prompts, Kind::Gitlab, deletionCount, 4);
    migrations(caDir, prompts, migrationCount);
    deletions(caDir, prompts, Kind::Github, githubCount, 1);
    return 0;
}
