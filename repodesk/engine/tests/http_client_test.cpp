// The HTTP clients against the loopback hosting simulator over HTTPS: verification,
// authorisation per kind, header lines, persistent settings, error statuses and the
// traffic log.
#include "common/core/settings.h"
#include "hostsim/server.h"
#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/engine/http/http_client.h"
#include "repodesk/engine/http/traffic_log.h"
#include "repodesk/engine/listing/field_map.h"
#include "repodesk/engine/testing/http_test_seed.h"
#include "repodesk/engine/testing/traffic_capture.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>
#include <unistd.h>

namespace repodesk {
namespace {

using hostsim::Kind;

// CURL_CA_BUNDLE is read once per process, so it names, before any client exists, the
// place where this suite's server writes its CA.
const QString kCaDir = QDir::temp().filePath(QStringLiteral("repodesk-http-tests-%1").arg(getpid()));
const bool kCaBundleSet = qputenv("CURL_CA_BUNDLE", QDir(kCaDir).filePath("hostsim-ca.pem").toLocal8Bit());
// REPODESK_LOG too: every entry of this process also goes to this file.
const QString kLogFile = QDir::temp().filePath(QStringLiteral("repodesk-http-tests-%1.log").arg(getpid()));
const bool kLogFileSet = qputenv("REPODESK_LOG", kLogFile.toLocal8Bit());

using repodesk::testing::httpTestSeed;

using repodesk::testing::TrafficCapture;

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ =
            new hostsim::Server(httpTestSeed(), hostsim::ServerOptions{.tls = true, .caDir = kCaDir.toStdString()});
        server_->start();
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
        QDir(kCaDir).removeRecursively();
        QFile::remove(kLogFile);
    }
    void SetUp() override
    {
        server_->clearRequests();
        server_->clearFaults();
    }

    static QString base(Kind kind) { return QString::fromStdString(server_->baseUrl(kind)); }
    static QString caFile() { return QString::fromStdString(server_->caFile()); }
    static std::vector<hostsim::RecordedRequest> requests() { return server_->requests(); }
    // The values of every header of that name in a recorded request.
    static QStringList headerValues(const hostsim::RecordedRequest& request, const char* name)
    {
        QStringList values;
        for (const auto& [key, value] : request.headers)
            if (QString::fromStdString(key).compare(name, Qt::CaseInsensitive) == 0)
                values << QString::fromStdString(value);
        return values;
    }

    static hostsim::Server* server_;
    HttpClient IdHTTP1{QStringLiteral("IdHTTP1"), false};
    HttpClient IdHTTP2{QStringLiteral("IdHTTP2"), true};
};

hostsim::Server* HttpClientTest::server_ = nullptr;

struct AuthCase {
    const char* name;
    Kind kind;
    const char* line; // custom line on IdHTTP1; null: basic authentication on IdHTTP2
    const char* path;
    HostKind answerKind;
};

class Authorisation : public HttpClientTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(Authorisation, ArrivesAsEachServiceExpects)
{
    const AuthCase& c = GetParam();
    HttpResponse response;
    if (c.line) {
        IdHTTP1.clearCustomHeaders();
        IdHTTP1.addCustomHeader(QString::fromLatin1(c.line));
        response = IdHTTP1.get(base(c.kind) + c.path);
    } else {
        const BitbucketId id = splitBitbucketId(QStringLiteral("ws,me@example.org"));
        IdHTTP2.setUsername(id.user);
        IdHTTP2.setPassword(QStringLiteral("ATBB-bitbucket-secret"));
        response = IdHTTP2.get(base(c.kind) + "/" + id.workspace + c.path);
    }
    EXPECT_EQ(response.status, 200) << response.body.toStdString();
    JsonText answer{std::string_view(response.body.constData(), response.body.size())};
    EXPECT_EQ(recognizeKind(answer), c.answerKind);

    const auto recorded = requests();
    ASSERT_EQ(recorded.size(), 1u);
    const auto& sent = recorded[0];
    if (c.line) {
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(headerValues(sent, line.section(':', 0, 0).toLatin1()), QStringList({line.section(": ", 1)}));
    } else {
        EXPECT_EQ(headerValues(sent, "Authorization"),
                  QStringList({"Basic " + QByteArray("me@example.org:ATBB-bitbucket-secret").toBase64()}));
    }
    EXPECT_EQ(headerValues(sent, "User-Agent"), QStringList({"Mozilla/3.0 (compatible; Indy Library)"}));
    EXPECT_EQ(headerValues(sent, "Accept"),
              QStringList({"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Authorisation,
                         ::testing::Values(AuthCase{"github", Kind::Github, "Authorization: bearer ghp_github_secret",
                                                    "/user/repos", HostKind::github},
                                           AuthCase{"gitlab", Kind::Gitlab, "PRIVATE-TOKEN: glpat-gitlab-secret",
                                                    "/users/zz/projects?per_page=100&page=1", HostKind::gitlab},
                                           AuthCase{"gitea", Kind::Gitea, "Authorization: token gitea-secret-token",
                                                    "/user/repos?page=1&limit=50", HostKind::gitea},
                                           AuthCase{"bitbucket", Kind::Bitbucket, nullptr, "/?pagelen=100",
                                                    HostKind::bitbucket}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, ServersAreVerifiedWithTheConfiguredBundle)
{
    ASSERT_TRUE(kCaBundleSet);
    EXPECT_EQ(common::caBundlePath(), caFile());
    IdHTTP1.addCustomHeader(QStringLiteral("Authorization: bearer ghp_github_secret"));
    EXPECT_EQ(IdHTTP1.get(base(Kind::Github) + "/user/repos").status, 200);
}

TEST_F(HttpClientTest, BitbucketIdWithoutCommaIsTheWholeUserName)
{
    const BitbucketId id = splitBitbucketId(QStringLiteral("me@example.org"));
    EXPECT_EQ(id.workspace, "");
    IdHTTP2.setUsername(id.user);
    IdHTTP2.setPassword(QStringLiteral("ATBB-bitbucket-secret"));
    IdHTTP2.get(base(Kind::Bitbucket) + "/ws/?pagelen=100");
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(headerValues(requests()[0], "Authorization"),
              QStringList({"Basic " + QByteArray("me@example.org:ATBB-bitbucket-secret").toBase64()}));
}

TEST_F(HttpClientTest, UntrustedCertificateFailsBeforeAnythingIsSent)
{
    IdHTTP1.setCaBundle(QString()); // the system's authorities do not know the test CA
    IdHTTP1.addCustomHeader(QStringLiteral("Authorization: bearer ghp_github_secret"));
    EXPECT_THROW(IdHTTP1.get(base(Kind::Github) + "/user/repos"), HttpTlsError);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(IdHTTP1.responseCode(), 0);
}

TEST_F(HttpClientTest, RefusedConnectionRaisesAConnectError)
{
    hostsim::Server stopped(httpTestSeed());
    stopped.start();
    const QString address = QString::fromStdString(stopped.baseUrl(Kind::Github)) + "/user/repos";
    stopped.stop();
    try {
        IdHTTP1.get(address);
        FAIL() << "no exception";
    } catch (const HttpConnectError& e) {
        EXPECT_STREQ(e.className(), "HttpConnectError");
        EXPECT_STRNE(e.what(), "");
    }
}

TEST_F(HttpClientTest, CustomLinesGoOutUnchangedAndReplaceBuiltInHeaders)
{
    const QString longValue(600, QLatin1Char('x'));
    IdHTTP1.clearCustomHeaders();
    IdHTTP1.addCustomHeader(QStringLiteral("Authorization: token gitea-secret-token"));
    IdHTTP1.addCustomHeader(QStringLiteral("Content-Type: application/json"));
    IdHTTP1.addCustomHeader(QStringLiteral("accept: application/json"));
    IdHTTP1.addCustomHeader(QStringLiteral("X-Long: ") + longValue);
    IdHTTP1.setContentType(QStringLiteral("application/json"));
    const HttpResponse response =
        IdHTTP1.post(base(Kind::Gitea) + "/user/repos", R"({"private":true,"description":"","name":"made"})");
    EXPECT_EQ(response.status, 201) << response.body.toStdString();
    const auto recorded = requests();
    ASSERT_EQ(recorded.size(), 1u);
    const auto& sent = recorded[0];
    EXPECT_EQ(headerValues(sent, "Accept"), QStringList({"application/json"}));
    EXPECT_EQ(headerValues(sent, "Content-Type"), QStringList({"application/json"}));
    EXPECT_EQ(headerValues(sent, "X-Long"), QStringList({longValue}));
    EXPECT_TRUE(headerValues(sent, "Expect").isEmpty());
    EXPECT_EQ(sent.body, R"({"private":true,"description":"","name":"made"})");
}

TEST_F(HttpClientTest, SettingsStayForLaterCalls)
{
    IdHTTP1.addCustomHeader(QStringLiteral("Authorization: bearer ghp_github_secret"));
    IdHTTP1.setUserAgent(QStringLiteral("octo"));
    IdHTTP1.setAccept(QStringLiteral("application/vnd.hmrc.1.0+json"));
    IdHTTP1.get(base(Kind::Github) + "/user/repos");
    IdHTTP1.disconnect();
    IdHTTP1.get(base(Kind::Github) + "/user/repos");
    ASSERT_EQ(requests().size(), 2u);
    for (const auto& sent : requests()) {
        EXPECT_EQ(headerValues(sent, "User-Agent"), QStringList({"octo"}));
        EXPECT_EQ(headerValues(sent, "Accept"), QStringList({"application/vnd.hmrc.1.0+json"}));
        EXPECT_EQ(headerValues(sent, "Authorization"), QStringList({"bearer ghp_github_secret"}));
    }
    // github refuses another vendor's media type, as it does today; the client still sent what it was set to.
    EXPECT_EQ(IdHTTP1.responseCode(), 415);
}

TEST_F(HttpClientTest, ErrorStatusIsReturnedWithItsBody)
{
    IdHTTP1.addCustomHeader(QStringLiteral("Authorization: bearer wrong"));
    const HttpResponse response = IdHTTP1.get(base(Kind::Github) + "/user/repos");
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(IdHTTP1.responseCode(), 401);
    JsonText answer{std::string_view(response.body.constData(), response.body.size())};
    EXPECT_TRUE(answer.Find(QStringLiteral("message")));
    EXPECT_EQ(recognizeKind(answer), HostKind::unknown);
}

// The log stays silent unless its rule switches it on, as a user does with
// QT_LOGGING_RULES="repodesk.http.debug=true".
TEST_F(HttpClientTest, TrafficLogIsOffUntilItsRuleSwitchesItOn)
{
    TrafficCapture listener(TrafficCapture::Log::leaveAsItIs);
    TrafficCapture::entries().clear();
    IdHTTP1.addCustomHeader(QStringLiteral("Authorization: bearer token-github"));
    IdHTTP1.get(base(Kind::Github) + "/user/repos");
    EXPECT_TRUE(TrafficCapture::entries().isEmpty()) << TrafficCapture::entries().join('\n').toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("repodesk.http.debug=true"));
    IdHTTP1.get(base(Kind::Github) + "/user/repos");
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(TrafficCapture::entries().join('\n').contains("GET /github/user/repos"));
}

// REPODESK_LOG's file takes the same masked entries, whether the category is on or not.
TEST_F(HttpClientTest, RepodeskLogTakesEveryEntryMaskedWhateverTheCategorySays)
{
    ASSERT_TRUE(trafficLogOn());
    EXPECT_EQ(trafficLogFileProblem(), QString());
    const qint64 before = QFileInfo(kLogFile).size();
    IdHTTP1.addCustomHeader(QStringLiteral("Authorization: token gitea-secret-token"));
    IdHTTP1.addCustomHeader(QStringLiteral("Content-Type: application/json"));
    IdHTTP1.post(base(Kind::Gitea) + "/user/repos", R"({"name":"logged","auth_password":"hunter2-secret"})");
    QFile file(kLogFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.seek(before);
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains(" IdHTTP1 Sent POST /gitea/api/v1/user/repos HTTP/1.1")) << log.toStdString();
    EXPECT_TRUE(log.contains("Authorization: ************************"));
    EXPECT_TRUE(log.contains(R"("name":"logged","auth_password":"**************")"));
    EXPECT_TRUE(log.contains(" IdHTTP1 Recv HTTP/1.1 "));
    for (const char* secret : {"gitea-secret-token", "hunter2-secret"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

TEST_F(HttpClientTest, TrafficLogShowsRequestsAndBodiesWithoutSecrets)
{
    TrafficCapture capture;
    TrafficCapture::entries().clear();
    IdHTTP1.addCustomHeader(QStringLiteral("Authorization: token gitea-secret-token"));
    IdHTTP1.addCustomHeader(QStringLiteral("Content-Type: application/json"));
    IdHTTP1.post(base(Kind::Gitea) + "/user/repos?access_token=gitea-secret-token",
                 R"({"name":"logged","auth_password":"hunter2-secret","vcs_password":"other-secret"})");
    IdHTTP2.setUsername(QStringLiteral("me@example.org"));
    IdHTTP2.setPassword(QStringLiteral("ATBB-bitbucket-secret"));
    IdHTTP2.get(base(Kind::Bitbucket) + "/ws/?pagelen=100");
    IdHTTP1.clearCustomHeaders();
    IdHTTP1.addCustomHeader(QStringLiteral("PRIVATE-TOKEN: glpat-gitlab-secret"));
    IdHTTP1.get(base(Kind::Gitlab) + "/users/zz/projects?per_page=100&page=1");

    const QString log = TrafficCapture::entries().join('\n');
    EXPECT_TRUE(log.contains("IdHTTP1 Sent"));
    EXPECT_TRUE(log.contains("IdHTTP2 Recv"));
    EXPECT_TRUE(log.contains("Stat"));
    EXPECT_TRUE(log.contains("POST /gitea/api/v1/user/repos?access_token=******************"));
    EXPECT_TRUE(log.contains(R"("name":"logged","auth_password":"**************")"));
    EXPECT_TRUE(log.contains("Authorization: *"));
    EXPECT_TRUE(log.contains("PRIVATE-TOKEN: *"));
    EXPECT_TRUE(log.contains("GET /gitlab/api/v4/users/zz/projects"));
    for (const char* secret : {"gitea-secret-token", "hunter2-secret", "other-secret", "ATBB-bitbucket-secret",
                               "glpat-gitlab-secret", "bWVAZXhhbXBsZS5vcmc6QVRCQi1iaXRidWNrZXQtc2VjcmV0"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

} // namespace
} // namespace repodesk
