// Bulk work against hostsim over HTTPS with no window: a rate-limit answer of each kind waits
// at least what it asked for and the same request goes again; six refusals fail with the
// service's reason; a stop ends a wait at once; a few requests go at once where the service
// allows it, told in the queue's order, and a stop waits for those in flight.
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/engine/migration/migration_run.h"
#include "repodesk/engine/run/creation_run.h"
#include "repodesk/engine/run/deletion_run.h"
#include "repodesk/engine/testing/fast_clock.h"
#include "repodesk/engine/testing/hosted_seed.h"

#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <thread>

namespace repodesk {
namespace {

using hostsim::Fault;
using hostsim::FaultType;
using hostsim::Kind;
using std::chrono::milliseconds;

// A run that records its progress texts; it stops when asked to, or once a chosen text shows.
class RecordedRun : public RunContext {
public:
    bool stopRequested() const override { return stop; }
    void toWindow(std::function<void()> show) override { show(); }
    void askWindow(std::function<void()> show) override { show(); }
    void progress(int done, int, const QString& text) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        texts_ << text;
        if (done >= 0)
            lastDone_ = done;
        if (text == stopAt)
            stop = true;
    }
    gitrun::RunStop* gitStop() override { return nullptr; }

    QStringList texts() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    int lastDone() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lastDone_;
    }

    std::atomic<bool> stop{false};
    QString stopAt;

private:
    mutable std::mutex mutex_;
    QStringList texts_;
    int lastDone_ = 0;
};

// The lines a terminal prints for a deletion queue.
class DeletionLines : public DeletionView {
public:
    void deleted(const DeletionItem& item, const DeletionResult& result, const QString&) override
    {
        const QString& name = item.repository.name;
        lines << (deletionSucceeded(result) ? "deleted " + name
                                            : "delete failed for " + name + ": " +
                                                  (result.outcome.answered() ? refusalOf(result.outcome.answer)
                                                                             : result.outcome.failureLine));
    }
    void alreadyMarked(const DeletionItem&, const QString& line) override { lines << line; }
    void ended(const QStringList& notSent, const QString& summary) override { lines << notSent << summary; }
    QStringList lines;
};

class MigrationLines : public MigrationView {
public:
    void sameServerRefused(const QString&) override {}
    void imported(const Account&, const QString& name, const ImportResult&) override { imports << name; }
    void gitCopyStarting(const QString&, const QString&, const QString&) override {}
    void gitCopied(const GitCopyResult&) override {}
    void migrated(const MigrationItem& item, const MigrationOutcome& outcome) override
    {
        lines << (outcome.outcome == 0 ? "migrated " + item.name : "migrate failed for " + item.name);
    }
    void ended(const QStringList& notSent, const QString& summary) override { lines << notSent << summary; }
    QStringList imports;
    QStringList lines;
};

constexpr int kBulk = 8;

QStringList bulkNames()
{
    QStringList names;
    for (int i = 1; i <= kBulk; ++i)
        names << QStringLiteral("bulk-%1").arg(i);
    return names;
}

hostsim::Seed bulkSeed()
{
    hostsim::Seed seed = testing::operationsSeed();
    for (int account = 0; account < 4; ++account)
        for (const QString& name : bulkNames())
            seed.accounts[std::size_t(account)].repositories.push_back(testing::repository(name.toStdString()));
    return seed;
}

struct Service {
    Kind kind;
    HostKind hostKind;
    std::string owner;
    std::string token;
    std::string deletionPrefix; // the deletion's target below the base address, before the name
};

const Service kGitlab{Kind::Gitlab, HostKind::gitlab, "lab", "glpat-lab-token", "/projects/lab%2f"};
const Service kGitea{Kind::Gitea, HostKind::gitea, "tea", "gitea-tea-token", "/repos/tea/"};
const Service kGithub{Kind::Github, HostKind::github, "octo", "ghp-octo-token", "/repos/octo/"};
const Service kBitbucket{Kind::Bitbucket, HostKind::bitbucket, "team", "bb-team-token", "/team/"};

class Bulk : public ::testing::Test {
protected:
    Bulk() : server(bulkSeed(), testing::tlsOptions())
    {
        server.start();
        qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(server.caFile()));
        for (HttpClient* client : {&clients.IdHTTP1, &clients.IdHTTP2})
            client->setCaBundle(QString::fromStdString(server.caFile()));
        clients.pacing = testing::fastPacing(kSpeed);
    }

    Account account(const Service& service) const
    {
        const std::string id =
            service.kind == Kind::Bitbucket ? service.owner + "," + testing::kBitbucketUser : service.owner;
        return {QString::fromLatin1(hostsim::kindWord(service.kind)),
                QString::fromStdString(server.baseUrl(service.kind)), QString::fromStdString(id),
                QString::fromStdString(service.token), service.hostKind};
    }
    std::string deletionTarget(const Service& service, const QString& name) const
    {
        return QUrl(QString::fromStdString(server.baseUrl(service.kind))).path().toStdString() +
               service.deletionPrefix + name.toStdString();
    }
    std::vector<hostsim::RecordedRequest> deletionsOf(const Service& service, const QString& name) const
    {
        std::vector<hostsim::RecordedRequest> found;
        for (const auto& request : server.requests("DELETE"))
            if (request.target == deletionTarget(service, name))
                found.push_back(request);
        return found;
    }
    BatchEnd deleteNames(const Service& service, const QStringList& names, RecordedRun& run, DeletionLines& view)
    {
        const std::unique_ptr<HostingService> hosting = makeService(account(service), clients);
        std::vector<DeletionItem> items;
        for (const QString& name : names)
            items.push_back({RepositoryRef{name}});
        return deleteEach(*hosting, items, run, view);
    }
    void late(const std::string& part, int delayMs)
    {
        Fault slow{FaultType::Delay, part};
        slow.delayMs = delayMs;
        server.addFault(slow);
    }

    static constexpr int kSpeed = 600; // a minute of waiting in 100 ms
    hostsim::Server server;
    ServiceClients clients;
};

// ---------------------------------------------------------------- rate limits

struct RateCase {
    const char* name;
    Service service;
    int status;     // 0: the kind's own
    int retryAfter; // -1: none
    int resetIn;    // github's primary limit; -1: none
    int refusals;
    int waitsAtLeast; // seconds on the run's clock, all waits together
    bool deleted;
};

class RateLimited : public Bulk, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateLimited, WaitsAtLeastWhatWasAskedAndSendsTheSameRequestAgain)
{
    const RateCase& c = GetParam();
    Fault refusal{FaultType::RateLimit, deletionTarget(c.service, "a")};
    refusal.status = c.status;
    refusal.retryAfter = c.retryAfter;
    refusal.resetIn = c.resetIn;
    refusal.times = c.refusals;
    server.addFault(refusal);

    RecordedRun run;
    DeletionLines view;
    const BatchEnd end = deleteNames(c.service, {"a"}, run, view);

    const auto sent = deletionsOf(c.service, "a");
    ASSERT_EQ(sent.size(), std::size_t(std::min(c.refusals + 1, 6)));
    EXPECT_GE(sent.back().received - sent.front().received, milliseconds(c.waitsAtLeast * 1000 / kSpeed));
    const QString kind = QString::fromLatin1(hostsim::kindWord(c.service.kind));
    EXPECT_FALSE(run.texts().filter(QRegularExpression("^" + kind + " rate limit: waiting \\d+ s$")).isEmpty())
        << run.texts().join('\n').toStdString();
    EXPECT_EQ(end.succeeded, c.deleted ? 1 : 0);
    EXPECT_EQ(server.repository(c.service.kind, c.service.owner, "a").has_value(), !c.deleted);
    if (!c.deleted)
        EXPECT_TRUE(view.lines.first().startsWith("delete failed for a: 429 ")) << view.lines.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RateLimited,
    ::testing::Values(RateCase{"gitlab_retry_after", kGitlab, 0, 30, -1, 1, 30, true},
                      RateCase{"gitea_retry_after", kGitea, 0, 20, -1, 1, 20, true},
                      RateCase{"bitbucket_retry_after", kBitbucket, 0, 10, -1, 1, 10, true},
                      RateCase{"github_secondary_with_retry_after", kGithub, 0, 40, -1, 1, 40, true},
                      RateCase{"github_secondary_without_any_header", kGithub, 0, -1, -1, 1, 60, true},
                      RateCase{"github_primary_until_its_reset", kGithub, 0, -1, 30, 1, 30, true},
                      RateCase{"github_429", kGithub, 429, 5, -1, 1, 5, true},
                      RateCase{"no_time_named_twice_doubles", kGitea, 0, -1, -1, 2, 180, true},
                      RateCase{"six_refusals_fail_with_the_reason", kGitea, 0, 1, -1, 6, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bulk, StopDuringAWaitEndsItAtOnceAndSaysWhatWasNotDone)
{
    clients.pacing = RequestPacing(); // the machine's own clock: the wait is an hour long
    Fault refusal{FaultType::RateLimit, deletionTarget(kGithub, "a")};
    refusal.retryAfter = 3600;
    server.addFault(refusal);
    RecordedRun run;
    DeletionLines view;
    std::thread deleting([&] { deleteNames(kGithub, {"a", "b", "c"}, run, view); });
    while (run.texts().filter("github rate limit: waiting").isEmpty())
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_TRUE(run.texts().contains("github rate limit: waiting 3600 s")) << run.texts().join('\n').toStdString();
    run.stop = true;
    deleting.join();
    EXPECT_EQ(view.lines, (QStringList{"not deleted, cancelled: a", "not deleted, cancelled: b",
                                       "not deleted, cancelled: c", "deleted 0 of 3"}));
    EXPECT_EQ(server.requests("DELETE").size(), 1u);
    EXPECT_TRUE(server.repository(Kind::Github, "octo", "a").has_value());
}

// On the machine's own clock: the simulator's budget comes back at its own reset.
TEST_F(Bulk, GithubsSpentBudgetIsWaitedForUntilItsReset)
{
    clients.pacing = RequestPacing();
    clients.pacing.mutationGap = milliseconds(0);
    server.setGithubBudget(3, std::chrono::seconds(1));
    RecordedRun run;
    DeletionLines view;
    deleteNames(kGithub, bulkNames().mid(0, 5), run, view);
    EXPECT_EQ(view.lines.last(), "deleted 5 of 5");
    const auto deletes = server.requests("DELETE");
    ASSERT_EQ(deletes.size(), 6u); // the fourth was refused once
    EXPECT_EQ(deletes[3].target, deletes[4].target);
    EXPECT_FALSE(run.texts().filter(QRegularExpression("^github rate limit: waiting [12] s$")).isEmpty())
        << run.texts().join('\n').toStdString();
}

TEST_F(Bulk, NoRequestOfTheRunGoesOutBeforeTheWaitIsOver)
{
    Fault refusal{FaultType::RateLimit, deletionTarget(kGitea, "bulk-4")};
    refusal.retryAfter = 300; // 500 ms here
    refusal.times = 1;
    server.addFault(refusal);
    late("/repos/tea/bulk-", 100);
    RecordedRun run;
    DeletionLines view;
    deleteNames(kGitea, bulkNames().mid(0, 6), run, view);
    const auto refused = deletionsOf(kGitea, "bulk-4").front().received;
    // bulk-1 to bulk-3 went beside bulk-4 and were done long before its wait was over; the
    // requests that followed them waited with it.
    for (const QString& name : {"bulk-5", "bulk-6"})
        EXPECT_GE(deletionsOf(kGitea, name).front().received - refused, milliseconds(300 * 1000 / kSpeed))
            << name.toStdString();
    EXPECT_EQ(view.lines.last(), "deleted 6 of 6");
}

TEST_F(Bulk, CreationWaitsTooAndAStopDuringItsWaitCreatesNothing)
{
    Fault refusal{FaultType::RateLimit, "/user/repos"};
    refusal.retryAfter = 30;
    refusal.times = 1;
    server.addFault(refusal);
    RecordedRun run;
    const std::unique_ptr<HostingService> gitea = makeService(account(kGitea), clients);
    const std::optional<CreationResult> made = createOn(*gitea, run, {"fresh", "x", true});
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(made->created);
    EXPECT_EQ(server.requests("POST").size(), 2u);

    clients.pacing = RequestPacing();
    refusal.retryAfter = 3600;
    server.addFault(refusal);
    RecordedRun stopped;
    std::optional<CreationResult> none = CreationResult();
    std::thread creating([&] { none = createOn(*gitea, stopped, {"later", "x", true}); });
    while (stopped.texts().filter("gitea rate limit: waiting").isEmpty())
        std::this_thread::sleep_for(milliseconds(10));
    stopped.stop = true;
    creating.join();
    EXPECT_FALSE(none.has_value());
    EXPECT_FALSE(server.repository(Kind::Gitea, "tea", "later").has_value());
}

TEST_F(Bulk, ListingWaitsAndListsWhole)
{
    Fault refusal{FaultType::RateLimit, "/user/repos"};
    refusal.times = 1; // github's secondary limit without any header: a minute
    server.addFault(refusal);
    RecordedRun run;
    const std::unique_ptr<HostingService> github = makeService(account(kGithub), clients);
    int rows = 0;
    const ListingResult result =
        listAccount(*github, clients, run, [&](ListingRows page) { rows += int(page.repositories.size()); });
    EXPECT_TRUE(result.refused.isEmpty()) << result.refused.toStdString();
    EXPECT_EQ(rows, 4 + kBulk);
    EXPECT_TRUE(run.texts().contains("github rate limit: waiting 60 s")) << run.texts().join('\n').toStdString();
    EXPECT_EQ(server.requests("GET").size(), 2u);
}

// ---------------------------------------------------------------- requests in flight

struct FlightCase {
    const char* name;
    Service service;
    int inFlight;
};

class InFlight : public Bulk, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(InFlight, KeepTheQueuesOrderAndLeaveTheSettingsAsOneAtATime)
{
    const FlightCase& c = GetParam();
    late("bulk-", 250);
    RecordedRun run;
    DeletionLines view;
    server.clearRequests();
    const BatchEnd end = deleteNames(c.service, bulkNames(), run, view);

    EXPECT_EQ(server.mostInFlight(), c.inFlight);
    QStringList lines;
    for (const QString& name : bulkNames())
        lines << "deleted " + name;
    // gitlab marks its projects for deletion, which is what it is asked for.
    const QString summary = c.service.kind == Kind::Gitlab
                                ? QString("deleted 0 of %1, %1 marked for deletion").arg(kBulk)
                                : QString("deleted %1 of %1").arg(kBulk);
    EXPECT_EQ(view.lines, lines + QStringList{summary});
    EXPECT_EQ(end.succeeded, kBulk);
    EXPECT_EQ(run.lastDone(), kBulk);
    // Each request on a connection of its own carries what one client would have sent.
    const auto deletes = server.requests("DELETE");
    ASSERT_EQ(deletes.size(), std::size_t(kBulk));
    for (const auto& request : deletes) {
        EXPECT_EQ(request.header("Authorization"), deletes.front().header("Authorization"));
        EXPECT_EQ(request.header("User-Agent"), deletes.front().header("User-Agent"));
    }
    const QString auth = c.service.kind == Kind::Gitlab   ? "PRIVATE-TOKEN: glpat-lab-token"
                         : c.service.kind == Kind::Gitea  ? "Authorization: token gitea-tea-token"
                         : c.service.kind == Kind::Github ? "Authorization: bearer ghp-octo-token"
                                                          : QString();
    const QStringList oneAtATime = auth.isEmpty() ? QStringList{"Content-Type: application/json"}
                                                  : QStringList{"Content-Type: application/json", auth};
    EXPECT_EQ(clients.IdHTTP1.customHeaders(), oneAtATime);
    if (c.service.kind == Kind::Github) {
        // github's mutations a second apart on the run's clock.
        for (std::size_t i = 1; i < deletes.size(); ++i)
            EXPECT_GE(deletes[i].received - deletes[i - 1].received, milliseconds(1000 / kSpeed)) << i;
        EXPECT_EQ(deletes.front().header("User-Agent"), "octo");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InFlight,
                         ::testing::Values(FlightCase{"gitlab", kGitlab, 4}, FlightCase{"gitea", kGitea, 4},
                                           FlightCase{"bitbucket", kBitbucket, 4}, FlightCase{"github", kGithub, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bulk, StopSendsNothingNewAndWaitsForTheRequestsInFlight)
{
    late("bulk-", 300);
    RecordedRun run;
    run.stopAt = "deleting 4 of 8: bulk-4";
    DeletionLines view;
    deleteNames(kGitea, bulkNames(), run, view);
    EXPECT_EQ(server.requests("DELETE").size(), 4u);
    EXPECT_EQ(view.lines,
              (QStringList{"deleted bulk-1", "deleted bulk-2", "deleted bulk-3", "deleted bulk-4",
                           "not deleted, cancelled: bulk-5", "not deleted, cancelled: bulk-6",
                           "not deleted, cancelled: bulk-7", "not deleted, cancelled: bulk-8", "deleted 4 of 8"}));
}

TEST_F(Bulk, BitbucketCommitsRequestsGoAFewAtOnceInTheAnswersOrder)
{
    late("/commits", 250);
    RecordedRun run;
    const std::unique_ptr<HostingService> bitbucket = makeService(account(kBitbucket), clients);
    std::vector<int> positions;
    server.clearRequests();
    const ListingResult result = listAccount(*bitbucket, clients, run, [&](ListingRows rows) {
        for (const ListedRepository& repository : rows.repositories) {
            positions.push_back(repository.position);
            EXPECT_TRUE(repository.probe.has_value()) << repository.name.toStdString();
        }
    });
    EXPECT_TRUE(result.cancelled.isEmpty());
    EXPECT_EQ(server.mostInFlight(), 4);
    std::vector<int> inOrder(4 + kBulk);
    std::iota(inOrder.begin(), inOrder.end(), 1);
    EXPECT_EQ(positions, inOrder);
}

TEST_F(Bulk, GiteaMigrationsGoThreeAtOnceInTheQueuesOrder)
{
    late("/repos/migrate", 300);
    const Account source = account(kGitea);
    Account target = account(kGitea);
    target.label = "gitea-target";
    target.id = "tgt";
    target.pat = "gitea-tgt-token";
    const MigrationJob job{source, target, "gitea", false, true};
    std::vector<MigrationItem> items;
    for (const QString& name : bulkNames().mid(0, 6))
        items.push_back(
            {name, QString::fromStdString(server.cloneUrl(Kind::Gitea, "tea", name.toStdString())), "About " + name});
    RecordedRun run;
    MigrationLines view;
    server.clearRequests();
    const BatchEnd end = migrateEach(job, items, clients, run, view);
    EXPECT_EQ(server.mostInFlight(), 3);
    EXPECT_EQ(end.succeeded, 6);
    EXPECT_EQ(view.imports, bulkNames().mid(0, 6));
    QStringList lines;
    for (const QString& name : bulkNames().mid(0, 6))
        lines << "migrated " + name;
    EXPECT_EQ(view.lines, lines + QStringList{"migrated 6 of 6"});
}

} // namespace
} // namespace repodesk
