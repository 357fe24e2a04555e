// The HTTP client against hostile answers: redirects that would carry the token
// elsewhere, answers without end, answers that never finish, and the limits that end them.
#include "hostsim/server.h"
#include "repodesk/engine/http/http_client.h"
#include "repodesk/engine/testing/http_test_seed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace repodesk {
namespace {

using hostsim::FaultType;
using hostsim::Kind;

using repodesk::testing::httpTestSeed;

hostsim::ServerOptions tlsIn(const QTemporaryDir& dir)
{
    return hostsim::ServerOptions{.tls = true, .caDir = dir.path().toStdString()};
}

// A home server, and a foreign one on another port (over https, trusted too, so that
// nothing but the redirect rule stops a request from reaching it) and one over plain http.
class HostileAnswers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home_ = new hostsim::Server(httpTestSeed(), tlsIn(homeCa_));
        foreign_ = new hostsim::Server(httpTestSeed(), tlsIn(foreignCa_));
        plain_ = new hostsim::Server(httpTestSeed());
        for (hostsim::Server* server : {home_, foreign_, plain_})
            server->start();
        QFile bundle(bundleDir_.filePath("bundle.pem"));
        ASSERT_TRUE(bundle.open(QIODevice::WriteOnly));
        for (hostsim::Server* server : {home_, foreign_}) {
            QFile ca(QString::fromStdString(server->caFile()));
            ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
            bundle.write(ca.readAll());
        }
    }
    static void TearDownTestSuite()
    {
        for (hostsim::Server*& server : {std::ref(home_), std::ref(foreign_), std::ref(plain_)}) {
            delete server;
            server = nullptr;
        }
    }
    void SetUp() override
    {
        for (hostsim::Server* server : {home_, foreign_, plain_}) {
            server->clearRequests();
            server->clearFaults();
        }
        for (HttpClient* client : {&IdHTTP1, &IdHTTP2})
            client->setCaBundle(bundleDir_.filePath("bundle.pem"));
    }

    // The client and address of a request to the kind's user listing, with its credentials set.
    HttpClient& authorised(Kind kind)
    {
        IdHTTP1.clearCustomHeaders();
        switch (kind) {
        case Kind::Github:
            IdHTTP1.addCustomHeader("Authorization: bearer ghp_github_secret");
            break;
        case Kind::Gitlab:
            IdHTTP1.addCustomHeader("PRIVATE-TOKEN: glpat-gitlab-secret");
            break;
        case Kind::Gitea:
            IdHTTP1.addCustomHeader("Authorization: token gitea-secret-token");
            break;
        case Kind::Bitbucket:
            IdHTTP2.setUsername("me@example.org");
            IdHTTP2.setPassword("ATBB-bitbucket-secret");
            return IdHTTP2;
        }
        return IdHTTP1;
    }
    static QString base(const hostsim::Server& server, Kind kind)
    {
        return QString::fromStdString(server.baseUrl(kind));
    }

    static inline QTemporaryDir homeCa_, foreignCa_, bundleDir_;
    static inline hostsim::Server* home_ = nullptr;
    static inline hostsim::Server* foreign_ = nullptr;
    static inline hostsim::Server* plain_ = nullptr;
    HttpClient IdHTTP1{QStringLiteral("IdHTTP1"), false};
    HttpClient IdHTTP2{QStringLiteral("IdHTTP2"), true};
};

struct RedirectCase {
    std::string name;
    Kind kind;
    const char* method;
    bool toPlainHttp; // else to the foreign https server
};

class ForeignRedirect : public HostileAnswers, public ::testing::WithParamInterface<RedirectCase> {};

// 307 keeps method and body: followed, the request would go out whole, token included.
TEST_P(ForeignRedirect, IsTheAnswerAndNothingGoesElsewhere)
{
    const RedirectCase& c = GetParam();
    const hostsim::Server& elsewhere = c.toPlainHttp ? *plain_ : *foreign_;
    hostsim::Fault redirect{FaultType::Redirect, "/moved"};
    redirect.status = 307;
    redirect.location = elsewhere.baseUrl(c.kind) + "/moved";
    home_->addFault(redirect);

    HttpClient& client = authorised(c.kind);
    const QString address = base(*home_, c.kind) + "/moved";
    const QByteArray body = R"({"name":"x","auth_password":"source-secret"})";
    HttpResponse answer;
    if (QByteArray(c.method) == "GET")
        answer = client.get(address);
    else if (QByteArray(c.method) == "POST")
        answer = client.post(address, body);
    else
        answer = client.del(address);

    EXPECT_EQ(answer.status, 307);
    EXPECT_EQ(client.responseCode(), 307);
    EXPECT_EQ(answer.header("Location"), QByteArray::fromStdString(redirect.location));
    EXPECT_EQ(home_->requests().size(), 1u);
    EXPECT_TRUE(elsewhere.requests().empty());
}

// Every kind (each has its own way of sending the token), every method.
std::vector<RedirectCase> redirectCases()
{
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::Github, "github"}, {Kind::Gitlab, "gitlab"}, {Kind::Gitea, "gitea"}, {Kind::Bitbucket, "bitbucket"}};
    std::vector<RedirectCase> cases;
    for (const auto& [kind, word] : kinds)
        for (const char* method : {"GET", "POST", "DELETE"})
            for (bool plain : {false, true})
                cases.push_back(
                    {std::string(word) + method + (plain ? "ToPlainHttp" : "ToAnotherPort"), kind, method, plain});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(KindsAndMethods, ForeignRedirect, ::testing::ValuesIn(redirectCases()),
                         [](const auto& info) { return info.param.name; });

struct SameOriginCase {
    const char* name;
    const char* method;
    int status;
    const char* methodAfter; // the method of the request that follows
    bool bodyAfter;
};

class SameOriginRedirect : public HostileAnswers, public ::testing::WithParamInterface<SameOriginCase> {};

TEST_P(SameOriginRedirect, IsFollowedAsBrowsersDo)
{
    const SameOriginCase& c = GetParam();
    hostsim::Fault redirect{FaultType::Redirect, "/old", 0, 1};
    redirect.status = c.status;
    redirect.location = home_->baseUrl(Kind::Gitlab) + "/new";
    home_->addFault(redirect);
    HttpClient& client = authorised(Kind::Gitlab);
    const QString address = base(*home_, Kind::Gitlab) + "/old";
    const QByteArray body = R"({"name":"x"})";
    const HttpResponse answer = QByteArray(c.method) == "POST" ? client.post(address, body) : client.del(address);

    EXPECT_EQ(answer.status, 404); // the simulator has no such route: what matters is where it went
    const auto requests = home_->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/gitlab/api/v4/new");
    EXPECT_EQ(requests[1].method, c.methodAfter);
    EXPECT_EQ(requests[1].body, c.bodyAfter ? body.toStdString() : "");
    EXPECT_EQ(requests[1].header("PRIVATE-TOKEN"), "glpat-gitlab-secret");
}

INSTANTIATE_TEST_SUITE_P(Statuses, SameOriginRedirect,
                         ::testing::Values(SameOriginCase{"PostAfter307", "POST", 307, "POST", true},
                                           SameOriginCase{"PostAfter308", "POST", 308, "POST", true},
                                           SameOriginCase{"PostAfter302BecomesGet", "POST", 302, "GET", false},
                                           SameOriginCase{"DeleteAfter302", "DELETE", 302, "DELETE", false},
                                           SameOriginCase{"DeleteAfter303BecomesGet", "DELETE", 303, "GET", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileAnswers, RedirectsWithoutEndAreATransportFailure)
{
    hostsim::Fault loop{FaultType::Redirect, "/loop"};
    loop.location = home_->baseUrl(Kind::Github) + "/loop";
    home_->addFault(loop);
    EXPECT_THROW(authorised(Kind::Github).get(base(*home_, Kind::Github) + "/loop"), HttpTransportError);
    EXPECT_EQ(home_->requests().size(), 21u);
}

struct LimitCase {
    const char* name;
    hostsim::Fault fault;
    HttpLimits limits;
    const char* errorClass;
};

hostsim::Fault fault(FaultType type, long long bytes = 0, int delayMs = 0)
{
    hostsim::Fault f{type, "/user/repos"};
    f.bytes = bytes;
    f.delayMs = delayMs;
    return f;
}

using std::chrono::seconds;
const qint64 kMiB = qint64(1) << 20;

class Limits : public HostileAnswers, public ::testing::WithParamInterface<LimitCase> {};

// Either limit aborts the transfer as a transport failure; the client works on afterwards.
TEST_P(Limits, EndTheRequestAsATransportFailure)
{
    const LimitCase& c = GetParam();
    home_->addFault(c.fault);
    HttpClient& client = authorised(Kind::Github);
    client.setLimits(c.limits);
    try {
        client.get(base(*home_, Kind::Github) + "/user/repos");
        FAIL() << "no transport failure";
    } catch (const HttpTransportError& failure) {
        EXPECT_STREQ(failure.className(), c.errorClass) << failure.what();
    }
    EXPECT_EQ(client.responseCode(), 0);
    home_->clearFaults();
    client.setLimits(HttpLimits());
    EXPECT_EQ(client.get(base(*home_, Kind::Github) + "/user/repos").status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Limits,
    ::testing::Values(
        LimitCase{
            "EndlessBody", fault(FaultType::HugeBody), {4 * kMiB, seconds(60), seconds(60)}, "HttpAnswerTooLargeError"},
        LimitCase{"BodyOverTheCap",
                  fault(FaultType::HugeBody, 5 * kMiB),
                  {4 * kMiB, seconds(60), seconds(60)},
                  "HttpAnswerTooLargeError"},
        // The ordinary answer (a delay of 0) under a tiny cap: its Content-Length is over it.
        LimitCase{"DeclaredLengthOverTheCap",
                  fault(FaultType::Delay),
                  {600, seconds(60), seconds(60)},
                  "HttpAnswerTooLargeError"},
        // Bytes keep coming, so the stall rule never fires: the overall limit does.
        LimitCase{"Drip", fault(FaultType::Drip, 0, 200), {4 * kMiB, seconds(2), seconds(60)}, "HttpTimeoutError"},
        LimitCase{
            "Silence", fault(FaultType::Delay, 0, 4000), {4 * kMiB, seconds(60), seconds(1)}, "HttpTimeoutError"}),
    [](const auto& info) { return std::string(info.param.name); });

// Requests the server answers only when its work is done (gitea's migration) run
// without the stall rule, under their own overall limit.
TEST_F(HostileAnswers, ACallWithoutTheStallRuleWaitsForALateAnswer)
{
    home_->addFault(fault(FaultType::Delay, 0, 2500));
    HttpClient& client = authorised(Kind::Gitea);
    client.setLimits({4 * kMiB, seconds(60), seconds(1)});
    const HttpResponse answer = client.post(base(*home_, Kind::Gitea) + "/user/repos", R"({"name":"late"})",
                                            HttpLimits{4 * kMiB, seconds(60), seconds(0)});
    EXPECT_EQ(answer.status, 201);
    EXPECT_EQ(client.limits().stall, seconds(1));
}

TEST(SameOrigin, NeedsSchemeHostAndPort)
{
    EXPECT_TRUE(sameOrigin("https://h/a?page=2", "https://H:443/b"));
    EXPECT_FALSE(sameOrigin("https://other/a", "https://h/a"));
    EXPECT_FALSE(sameOrigin("http://h/a", "https://h/a"));
    EXPECT_FALSE(sameOrigin("https://h/a", "http://h:443/a"));
    EXPECT_FALSE(sameOrigin("https://h:8443/a", "https://h/a"));
    EXPECT_FALSE(sameOrigin("/relative", "/relative"));
}

} // namespace
} // namespace repodesk
