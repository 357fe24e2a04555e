// A listing's pages a few at once against hostsim over HTTPS with no window: pages that come
// back out of order are read in page order, a slow service gets four requests at once (github
// one), and a page that ends the listing shows nothing of the pages fetched beside it.
// bitbucket's commits requests follow its pages, 4 at once too.
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/engine/services/paging.h"
#include "repodesk/engine/testing/fast_clock.h"
#include "repodesk/engine/testing/hosted_seed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace repodesk {
namespace {

using hostsim::Fault;
using hostsim::FaultType;
using hostsim::Kind;

// gitea gives 50 a page, the others 100: six pages each, the last one short.
constexpr int kPages = 6;

int perPage(Kind kind)
{
    return kind == Kind::Gitea ? 50 : 100;
}

int repositoriesOf(Kind kind)
{
    return perPage(kind) * (kPages - 1) + 7;
}

std::string nameOf(int position)
{
    return "r" + std::to_string(position);
}

class StoppableRun : public RunContext {
public:
    bool stopRequested() const override { return stop; }
    void toWindow(std::function<void()> show) override { show(); }
    void askWindow(std::function<void()> show) override { show(); }
    void progress(int, int, const QString& text) override
    {
        if (text == stopAt)
            stop = true;
    }
    gitrun::RunStop* gitStop() override { return nullptr; }

    std::atomic<bool> stop{false};
    QString stopAt;
};

struct Listed {
    ListingResult result;
    std::vector<int> positions;
    QStringList names;
};

class PagesInFlight : public ::testing::Test {
protected:
    PagesInFlight() : server(seed(), testing::tlsOptions())
    {
        server.start();
        for (HttpClient* client : {&clients.IdHTTP1, &clients.IdHTTP2})
            client->setCaBundle(QString::fromStdString(server.caFile()));
        clients.pacing = testing::fastPacing(600);
    }

    static hostsim::Seed seed()
    {
        hostsim::Seed seed;
        for (Kind kind : {Kind::Gitea, Kind::Gitlab, Kind::Github, Kind::Bitbucket}) {
            hostsim::SeedAccount account;
            account.kind = kind;
            account.login = "pager";
            if (kind == Kind::Bitbucket) {
                account.login = "dev";
                account.workspace = "pager";
                account.email = testing::kBitbucketUser;
            }
            account.token = std::string("token-") + hostsim::kindWord(kind);
            for (int position = 1; position <= repositoriesOf(kind); ++position)
                account.repositories.push_back(testing::repository(nameOf(position)));
            seed.accounts.push_back(account);
        }
        return seed;
    }

    Account account(Kind kind) const
    {
        const std::map<Kind, HostKind> kinds{{Kind::Gitea, HostKind::gitea},
                                             {Kind::Gitlab, HostKind::gitlab},
                                             {Kind::Github, HostKind::github},
                                             {Kind::Bitbucket, HostKind::bitbucket}};
        const std::string id = kind == Kind::Bitbucket ? "pager," + testing::kBitbucketUser : "pager";
        return {QString::fromLatin1(hostsim::kindWord(kind)), QString::fromStdString(server.baseUrl(kind)),
                QString::fromStdString(id), QString::fromStdString(std::string("token-") + hostsim::kindWord(kind)),
                kinds.at(kind)};
    }

    // What in a request's target names page number (>= 2) of a listing, and no other page:
    // gitea's own addresses and the next-page links start their query with the page.
    static std::string pageTarget(int number) { return "?page=" + std::to_string(number) + "&"; }

    void delayPage(int number, int delayMs)
    {
        Fault slow{FaultType::Delay, pageTarget(number)};
        slow.delayMs = delayMs;
        server.addFault(slow);
    }

    Listed list(Kind kind, StoppableRun& run)
    {
        const std::unique_ptr<HostingService> service = makeService(account(kind), clients);
        Listed listed;
        listed.result = listAccount(*service, clients, run, [&](ListingRows rows) {
            for (const ListedRepository& repository : rows.repositories) {
                listed.positions.push_back(repository.position);
                listed.names << repository.name;
            }
        });
        return listed;
    }
    Listed list(Kind kind)
    {
        StoppableRun run;
        return list(kind, run);
    }

    // The first count repositories, in the order of the seed.
    static QStringList firstNames(int count)
    {
        QStringList names;
        for (int position = 1; position <= count; ++position)
            names << QString::fromStdString(nameOf(position));
        return names;
    }

    int pageRequests() const
    {
        int pages = 0;
        for (const hostsim::RecordedRequest& request : server.requests("GET"))
            pages += request.target.find("/commits") == std::string::npos ? 1 : 0;
        return pages;
    }

    hostsim::Server server;
    ServiceClients clients;
};

struct OrderCase {
    const char* name;
    Kind kind;
    std::map<int, int> delays; // page number: milliseconds
};

class PageOrders : public PagesInFlight, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PageOrders, AreReadInPageOrder)
{
    const OrderCase& c = GetParam();
    for (const auto& [page, delayMs] : c.delays)
        delayPage(page, delayMs);
    const Listed listed = list(c.kind);
    EXPECT_TRUE(listed.result.cut.isEmpty()) << listed.result.cut.toStdString();
    EXPECT_TRUE(listed.result.cancelled.isEmpty());
    EXPECT_FALSE(listed.result.failure);
    EXPECT_EQ(listed.names, firstNames(repositoriesOf(c.kind)));
    for (std::size_t i = 0; i < listed.positions.size(); ++i)
        ASSERT_EQ(listed.positions[i], int(i) + 1);
    EXPECT_EQ(pageRequests(), kPages) << "each page once, none beyond the last";
}

INSTANTIATE_TEST_SUITE_P(
    ComingBackOutOfOrder, PageOrders,
    ::testing::Values(OrderCase{"gitea_in_order", Kind::Gitea, {}},
                      OrderCase{"gitea_second_last", Kind::Gitea, {{2, 300}}},
                      OrderCase{"gitea_reversed", Kind::Gitea, {{2, 400}, {3, 300}, {4, 200}, {5, 100}}},
                      OrderCase{"gitea_last_first", Kind::Gitea, {{2, 200}, {3, 200}, {4, 200}}},
                      OrderCase{"gitea_every_other", Kind::Gitea, {{2, 250}, {4, 250}, {6, 250}}},
                      OrderCase{"gitlab_reversed", Kind::Gitlab, {{2, 400}, {3, 300}, {4, 200}, {5, 100}}},
                      OrderCase{"gitlab_second_last", Kind::Gitlab, {{2, 300}}},
                      OrderCase{"bitbucket_reversed", Kind::Bitbucket, {{2, 400}, {3, 300}, {4, 200}, {5, 100}}},
                      OrderCase{"github_one_at_a_time", Kind::Github, {{2, 100}}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

struct SlowCase {
    const char* name;
    Kind kind;
    int mostInFlight;
};

class SlowService : public PagesInFlight, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowService, GetsFourPagesAtOnceButGithubOne)
{
    const SlowCase& c = GetParam();
    // Long enough for the four requests of a round to be under way together even where each
    // new connection's handshake is slow (sanitizers on two busy cores took over 60 ms).
    Fault latency{FaultType::Delay, "page="};
    latency.delayMs = 400;
    server.addFault(latency);
    const Listed listed = list(c.kind);
    EXPECT_EQ(listed.names, firstNames(repositoriesOf(c.kind)));
    EXPECT_EQ(server.mostInFlight(), c.mostInFlight);
}

INSTANTIATE_TEST_SUITE_P(Latency, SlowService,
                         ::testing::Values(SlowCase{"gitea", Kind::Gitea, 4}, SlowCase{"gitlab", Kind::Gitlab, 4},
                                           SlowCase{"bitbucket", Kind::Bitbucket, 4},
                                           SlowCase{"github", Kind::Github, 1}),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    Fault fault; // on page 3, while pages 4 and 5 are on their way
    const char* cut;
    bool failure;
};

class PageThatEnds : public PagesInFlight, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PageThatEnds, ShowsNothingOfThePagesAfterIt)
{
    const EndCase& c = GetParam();
    delayPage(2, 200);
    Fault fault = c.fault;
    fault.targetContains = pageTarget(3);
    server.addFault(fault);
    const Listed listed = list(Kind::Gitea);
    EXPECT_EQ(listed.names, firstNames(2 * perPage(Kind::Gitea)));
    EXPECT_EQ(listed.result.cut.toStdString(), c.cut);
    EXPECT_EQ(bool(listed.result.failure), c.failure);
    EXPECT_GE(pageRequests(), 5) << "the pages after it went out meanwhile";
}

Fault answering(const char* body)
{
    Fault fault{FaultType::Answer};
    fault.status = 200;
    fault.body = body;
    return fault;
}

Fault redirecting()
{
    Fault fault{FaultType::Redirect};
    fault.location = "https://127.0.0.1:1/elsewhere";
    return fault;
}

INSTANTIATE_TEST_SUITE_P(Gitea, PageThatEnds,
                         ::testing::Values(EndCase{"empty", answering("[]"),
                                                   "listing cut at page 3: its answer holds no repositories", false},
                                           EndCase{"not_a_listing", answering("{\"message\":\"gone\"}"),
                                                   "listing cut at page 3: its answer holds no repositories", false},
                                           EndCase{"redirected", redirecting(),
                                                   "listing cut at page 3: redirected to another address, not followed",
                                                   false},
                                           EndCase{"cut_off", Fault{FaultType::Cut}, "", true}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(PagesInFlight, AStopKeepsTheRowsOfThePagesTaken)
{
    Fault latency{FaultType::Delay, "page="};
    latency.delayMs = 60;
    server.addFault(latency);
    StoppableRun run;
    run.stopAt = QStringLiteral("page 3");
    const Listed listed = list(Kind::Gitea, run);
    ASSERT_FALSE(listed.result.cancelled.isEmpty());
    const int pages = int(listed.names.size()) / perPage(Kind::Gitea);
    EXPECT_EQ(listed.names, firstNames(pages * perPage(Kind::Gitea)));
    EXPECT_EQ(listed.result.cancelled,
              QStringLiteral("listing cancelled after page %1: the pages after it were not fetched").arg(pages));
    EXPECT_LT(pages, kPages);
}

// ---------------------------------------------------------------- numbered pages

struct NumberedCase {
    const char* name;
    const char* next;
    int nextNumber;
    int last;
    QStringList pages;
};

class NumberedPages : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedPages, FollowTheNextPagesAddress)
{
    const NumberedCase& c = GetParam();
    EXPECT_EQ(numberedPagesAfter(QString::fromLatin1(c.next), c.nextNumber, c.last), c.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, NumberedPages,
    ::testing::Values(NumberedCase{"page_last",
                                   "https://h/p?per_page=100&page=2",
                                   2,
                                   4,
                                   {"https://h/p?per_page=100&page=3", "https://h/p?per_page=100&page=4"}},
                      NumberedCase{
                          "page_first", "https://h/p?page=2&per_page=100", 2, 3, {"https://h/p?page=3&per_page=100"}},
                      NumberedCase{"next_is_last", "https://h/p?page=4", 4, 4, {}},
                      NumberedCase{"other_number", "https://h/p?page=7", 2, 9, {}},
                      NumberedCase{"per_page_only", "https://h/p?per_page=2", 2, 9, {}},
                      NumberedCase{"no_last", "https://h/p?page=2", 2, 0, {}}),
    [](const ::testing::TestParamInfo<NumberedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace repodesk
