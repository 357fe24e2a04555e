// Creation, deletion and migration driven through the window against hostsim over HTTPS:
// what goes out (checked in the simulator's recorded requests), what the window shows,
// and what the simulator holds afterwards.
#include "common/output_view/output_view.h"
#include "repodesk/window/testing/operations_fixture.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace repodesk {
namespace {

using hostsim::Kind;
using testing::kBitbucketUser;
using testing::Operations;

// ---------------------------------------------------------------- creation

struct CreationCase {
    const char* title;
    QString label;
    QString name;
    QString description;
    bool isPrivate;
    Kind kind; // the routine, and the simulator account it reaches
    std::string owner;
    std::string targetSuffix;
    std::string body;
    std::string authHeader; // the header carrying the credentials
    std::string authValue;
    const char* addressLabel; // where the new repository's address is shown
    std::string createdPath;
};

const std::string kGiteaAuth = "token gitea-tea-token";

const CreationCase kCreationCases[] = {
    {"gitlab_body_and_its_visibility", "gitlab-main", "foobar", "x", true, Kind::Gitlab, "lab", "/projects",
     R"({"private":true,"description":"x","name":"foobar","visibility":"private"})", "PRIVATE-TOKEN", "glpat-lab-token",
     "Label2", "foobar"},
    {"gitea_empty_description", "gitea-main", "foobar", "", true, Kind::Gitea, "tea", "/user/repos",
     R"({"private":true,"description":"","name":"foobar"})", "Authorization", kGiteaAuth, "Label1", "foobar"},
    {"github_quote_backslash_newline", "my-github", "quoted", "say \"hi\" \\ and\nmore", false, Kind::Github, "octo",
     "/user/repos", R"({"private":false,"description":"say \"hi\" \\ and\nmore","name":"quoted"})", "Authorization",
     "bearer ghp-octo-token", "Label1", "quoted"},
    {"bitbucket_public_lower_cased_name", "bitbucket-team", "MyNewRepo", "x", false, Kind::Bitbucket, "team",
     "/team/mynewrepo", R"({"scm":"git","is_private":false,"description":"x"})", "Authorization",
     "Basic ZGV2QGV4YW1wbGUuY29tOmJiLXRlYW0tdG9rZW4=", "Label1", "mynewrepo"},
    {"bitbucket_private", "bitbucket-team", "Secret", "", true, Kind::Bitbucket, "team", "/team/secret",
     R"({"is_private":true,"description":""})", "Authorization",
     "Basic ZGV2QGV4YW1wbGUuY29tOmJiLXRlYW0tdG9rZW4=", "Label1", "secret"},
    {"bitbucket_to_gitea_label_creates_on_gitea", "bitbucket-to-gitea", "viaGitea", "d", true, Kind::Gitea, "tea",
     "/user/repos", R"({"private":true,"description":"d","name":"viaGitea"})", "Authorization", kGiteaAuth, "Label1",
     "viaGitea"},
    {"gitea_github_mirror_label_creates_on_gitea", "gitea-github-mirror", "mirrorish", "d", true, Kind::Gitea, "tea",
     "/user/repos", R"({"private":true,"description":"d","name":"mirrorish"})", "Authorization", kGiteaAuth, "Label1",
     "mirrorish"},
};

class Creation : public Operations, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(Creation, SendsTheKindsRequestAndReportsTheNewRepository)
{
    const CreationCase& c = GetParam();
    select(c.label);
    fillIn(c.name, c.description, c.isPrivate);
    QGuiApplication::clipboard()->setText("before");
    form->CreateClick();
    testing::waitForRun(*form);

    const auto posts = sent("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, target(c.kind, c.targetSuffix));
    EXPECT_EQ(posts[0].body, c.body);
    EXPECT_EQ(posts[0].header(c.authHeader), c.authValue);
    EXPECT_EQ(posts[0].header("Content-Type"), "application/json");

    EXPECT_EQ(text("Label3"), "repository created");
    EXPECT_EQ(prompts.timed, QStringList{"Status|Repository Created"});
    EXPECT_TRUE(prompts.plain.messages.isEmpty());
    const QString address = text(c.addressLabel);
    EXPECT_TRUE(address.startsWith(QString::fromStdString(server.rootUrl()))) << address.toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);

    const auto created = server.repository(c.kind, c.owner, c.createdPath);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->description.value_or(""), c.description.toStdString());
    EXPECT_EQ(created->isPrivate, c.isPrivate);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Creation, ::testing::ValuesIn(kCreationCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(Operations, CreationShowsItsStepsInTheLabelsAndTheLog)
{
    select("my-github");
    fillIn("fresh", "x", true);
    form->CreateClick();
    testing::waitForRun(*form);
    EXPECT_EQ(text("Label2"), "github");
    EXPECT_EQ(text("Label5"), "201");
    EXPECT_EQ(memo("Memo1").first(), QString::fromStdString(server.baseUrl(Kind::Github)));
    EXPECT_EQ(sent("POST").at(0).header("accept"), "application/json");

    select("bitbucket-team");
    fillIn("Other", "x", true);
    form->CreateClick();
    testing::waitForRun(*form);
    const QStringList log = memo("Memo1");
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log[0], QString::fromStdString(server.baseUrl(Kind::Bitbucket)) + "/team/other");
    EXPECT_EQ(log.mid(1, 3), (QStringList{"links", "clone", "array size is 2"}));
    EXPECT_EQ(log[4], text("Label1"));
}

TEST_F(Operations, GiteaTokenTravelsInAHeaderNeverInTheAddressOrTheWindow)
{
    select("gitea-main");
    fillIn("fresh", "x", true);
    form->CreateClick();
    testing::waitForRun(*form);
    const auto post = sent("POST").at(0);
    EXPECT_EQ(post.target.find('?'), std::string::npos);
    EXPECT_EQ(post.header("Authorization"), kGiteaAuth);
    EXPECT_EQ(post.header("Accept"), "application/vnd.hmrc.1.0+json");
    EXPECT_FALSE(control<common::OutputView>("Memo1")->text().contains("gitea-tea-token"));
}

TEST_F(Operations, UnknownKindSendsNothing)
{
    select("nothing");
    form->CreateClick();
    testing::waitForRun(*form);
    EXPECT_EQ(text("Label2"), "unknown kind");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(prompts.plain.messages.isEmpty());
    EXPECT_TRUE(prompts.timed.isEmpty());
}

struct RefusalCase {
    const char* title;
    QString label;
    QString takenName;
    QString label3; // "Label1" is the caption nothing changed
    QString label5;
    QString logged; // Memo1's last line: the status and the service's reason
};

class CreationRefused : public Operations, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CreationRefused, NameTakenShowsTheFailureBox)
{
    const RefusalCase& c = GetParam();
    select(c.label);
    fillIn(c.takenName, "x", true);
    QGuiApplication::clipboard()->setText("before");
    form->CreateClick();
    testing::waitForRun(*form);
    EXPECT_EQ(sent("POST").size(), 1u);
    EXPECT_EQ(text("Label3"), c.label3);
    EXPECT_EQ(text("Label5"), c.label5);
    EXPECT_EQ(prompts.plain.messages, QStringList{"repository creation failed"});
    EXPECT_TRUE(prompts.timed.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(memo("Memo1").last().toStdString(), c.logged.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CreationRefused,
    ::testing::Values(RefusalCase{"github_422", "my-github", "taken", "1", "422",
                                  "create failed: 422 Repository creation failed."},
                      RefusalCase{"gitea_409_labels_unchanged", "gitea-main", "taken", "Label1", "Label5",
                                  "create failed: 409 The repository with the same name already exists."},
                      RefusalCase{"gitlab_400", "gitlab-main", "proj", "400", "Label5",
                                  R"(create failed: 400 {"message":{"name":["has already been taken"],)"
                                  R"("path":["has already been taken"]}})"},
                      RefusalCase{"bitbucket_400_labels_unchanged", "bitbucket-team", "MyRepo", "Label1", "Label5",
                                  "create failed: 400 Repository with this Slug and Owner already exists."}),
    [](const auto& info) { return std::string(info.param.title); });

struct CutCase {
    const char* title;
    QString label;
    bool boxed; // a message box holding only the class name comes first
};

class CreationCut : public Operations, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CreationCut, TransportFailureIsCaughtAsTheKindDoes)
{
    const CutCase& c = GetParam();
    select(c.label);
    fillIn("cutoff", "x", true);
    server.addFault({hostsim::FaultType::Cut, "", 0, -1, 0});
    form->CreateClick();
    testing::waitForRun(*form);

    const QRegularExpression className("^Http\\w*Error$");
    // Every kind logs what failed, the kinds that show a box too.
    const QString line = memo("Memo1").last();
    EXPECT_TRUE(className.match(line.section(':', 0, 0)).hasMatch()) << line.toStdString();
    EXPECT_FALSE(line.section(':', 1).isEmpty());
    if (!c.boxed) {
        EXPECT_EQ(prompts.plain.messages, QStringList{"repository creation failed"});
    } else {
        ASSERT_EQ(prompts.plain.messages.size(), 2);
        EXPECT_TRUE(className.match(prompts.plain.messages[0]).hasMatch()) << prompts.plain.messages[0].toStdString();
        EXPECT_EQ(prompts.plain.messages[1], "repository creation failed");
    }
    EXPECT_TRUE(prompts.timed.isEmpty());
    EXPECT_TRUE(common::testing::frameErrors().errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CreationCut,
                         ::testing::Values(CutCase{"github", "my-github", false}, CutCase{"gitea", "gitea-main", false},
                                           CutCase{"gitlab", "gitlab-main", true},
                                           CutCase{"bitbucket", "bitbucket-team", true}),
                         [](const auto& info) { return std::string(info.param.title); });

struct MalformedCase {
    const char* title;
    QString label;
    bool created; // github and gitea do not need a JSON object; gitlab and bitbucket do
    QString missingLine;
};

class CreationMalformedAnswer : public Operations, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(CreationMalformedAnswer, MissingAddressMemberStillCountsWhereNoObjectIsRequired)
{
    const MalformedCase& c = GetParam();
    select(c.label);
    fillIn("halfanswer", "x", true);
    server.addFault({hostsim::FaultType::MalformedJson, "", 0, -1, 0});
    QGuiApplication::clipboard()->setText("before");
    form->CreateClick();
    testing::waitForRun(*form);

    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    QStringList logged = memo("Memo1");
    // Not created: the status and the answer's first words close the log.
    if (!c.created) {
        EXPECT_TRUE(logged.takeLast().startsWith("create failed: 20")) << logged.join('\n').toStdString();
    }
    EXPECT_EQ(logged.last(), c.missingLine);
    if (c.created) {
        EXPECT_EQ(text("Label3"), "repository created");
        EXPECT_EQ(prompts.timed, QStringList{"Status|Repository Created"});
    } else {
        EXPECT_EQ(prompts.plain.messages, QStringList{"repository creation failed"});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CreationMalformedAnswer,
                         ::testing::Values(MalformedCase{"github", "my-github", true, "the answer has no \"html_url\""},
                                           MalformedCase{"gitea", "gitea-main", true,
                                                         "the answer has no \"clone_url\""},
                                           MalformedCase{"gitlab", "gitlab-main", false, "Failed"},
                                           MalformedCase{"bitbucket", "bitbucket-team", false, "Failed"}),
                         [](const auto& info) { return std::string(info.param.title); });

// ---------------------------------------------------------------- deletion, one repository

struct DeletionRoutineCase {
    const char* title;
    QString label;
    QString name;
    QString path; // the row's path, as a gitlab listing gives it
    Kind kind;
    std::string owner;
    std::string targetSuffix;
    std::string authHeader;
    std::string authValue;
    std::string pathGone;
};

const DeletionRoutineCase kDeletionRoutineCases[] = {
    {"gitlab_owner_and_name", "gitlab-main", "a", "", Kind::Gitlab, "lab", "/projects/lab%2fa", "PRIVATE-TOKEN",
     "glpat-lab-token", "a"},
    {"gitlab_path_not_display_name", "gitlab-main", "My Project", "my-project", Kind::Gitlab, "lab",
     "/projects/lab%2fmy-project", "PRIVATE-TOKEN", "glpat-lab-token", "my-project"},
    {"gitea", "gitea-main", "b", "", Kind::Gitea, "tea", "/repos/tea/b", "Authorization", kGiteaAuth, "b"},
    {"github", "my-github", "c", "", Kind::Github, "octo", "/repos/octo/c", "Authorization", "bearer ghp-octo-token",
     "c"},
    {"bitbucket_name_as_shown", "bitbucket-team", "MyRepo", "", Kind::Bitbucket, "team", "/team/MyRepo",
     "Authorization", "Basic ZGV2QGV4YW1wbGUuY29tOmJiLXRlYW0tdG9rZW4=", "myrepo"},
};

class DeletionRoutine : public Operations, public ::testing::WithParamInterface<DeletionRoutineCase> {};

TEST_P(DeletionRoutine, SendsOneDeleteInTheKindsForm)
{
    const DeletionRoutineCase& c = GetParam();
    select(c.label);
    form->deleteRepository(c.name, c.path);
    const auto deletes = sent("DELETE");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].target, target(c.kind, c.targetSuffix));
    EXPECT_EQ(deletes[0].header(c.authHeader), c.authValue);
    EXPECT_TRUE(deletes[0].body.empty());
    EXPECT_EQ(text("Label2"), QString::fromStdString(server.baseUrl(c.kind) + c.targetSuffix));
    EXPECT_FALSE(exists(c.kind, c.owner, c.pathGone));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeletionRoutine, ::testing::ValuesIn(kDeletionRoutineCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(Operations, DeletionNamesCannotLeaveTheirPathSegment)
{
    select("gitea-main");
    form->deleteRepository("../tea/a");
    EXPECT_EQ(sent("DELETE").at(0).target, target(Kind::Gitea, "/repos/tea/..%2Ftea%2Fa"));
    EXPECT_TRUE(exists(Kind::Gitea, "tea", "a"));
}

TEST_F(Operations, GithubDeletionSendsTheOwnerAsUserAgent)
{
    select("my-github");
    form->deleteRepository("a");
    EXPECT_EQ(sent("DELETE").at(0).header("User-Agent"), "octo");
}

TEST_F(Operations, RefusedDeletionIsShownInTheLog)
{
    select("gitea-main");
    form->deleteRepository("no-such-repo");
    EXPECT_TRUE(control<common::OutputView>("Memo1")->text().contains("The target couldn't be found."));
    EXPECT_TRUE(prompts.plain.messages.isEmpty());
}

TEST_F(Operations, DeletionTransportFailureShowsTheClassName)
{
    select("gitea-main");
    control<common::OutputView>("Memo1")->setLines({"kept"});
    server.addFault({hostsim::FaultType::Cut, "", 0, -1, 0});
    form->deleteRepository("a");
    ASSERT_EQ(prompts.plain.messages.size(), 1);
    EXPECT_TRUE(QRegularExpression("^Http\\w*Error$").match(prompts.plain.messages[0]).hasMatch());
    EXPECT_EQ(control<common::OutputView>("Memo1")->text(), "kept");
}

TEST_F(Operations, DeletionOnAnUnknownKindSendsNothing)
{
    select("nothing");
    form->deleteRepository("a");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(text("Label2"), "unknown kind");
}

// ---------------------------------------------------------------- migration, one attempt

class MigrationAttempt : public Operations {
protected:
    int attempt(const QString& source, const QString& targetLabel, const QString& name, const std::string& row,
                const QString& description = "About a", QString* failure = nullptr)
    {
        select(source);
        chooseTarget(targetLabel);
        const Kind kind = source.startsWith("bitbucket") ? Kind::Bitbucket
                          : source.startsWith("gitea")   ? Kind::Gitea
                                                         : Kind::Gitlab;
        const std::string owner = kind == Kind::Bitbucket ? "team" : kind == Kind::Gitea ? "tea" : "lab";
        clone = server.cloneUrl(kind, owner, row);
        return form->migrateRepository(name, QString::fromStdString(clone), description, failure);
    }
    QString log() const { return control<common::OutputView>("Memo1")->text(); }

    std::string clone;
};

TEST_F(MigrationAttempt, GiteaGetsTheExactBodyAndThePasswordIsMasked)
{
    EXPECT_EQ(attempt("gitlab-main", "gitea-target", "gitlab-a", "a"), 0);
    const auto posts = sent("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, target(Kind::Gitea, "/repos/migrate"));
    EXPECT_EQ(posts[0].body,
              R"({"auth_username": "lab","auth_password": "glpat-lab-token","clone_addr": ")" + clone +
                  R"(","mirror": false,"private": true,"repo_name": "gitlab-a","description": "About a",)"
                  R"("repo_owner": "tgt", "service": "git", "uid": 0, "wiki": true})");
    EXPECT_EQ(posts[0].header("Authorization"), "token gitea-tgt-token");
    EXPECT_FALSE(log().contains("glpat-lab-token"));
    EXPECT_TRUE(log().contains(R"("auth_password": "***************")"));
    EXPECT_EQ(text("Label5"), "201");
    EXPECT_TRUE(exists(Kind::Gitea, "tgt", "gitlab-a"));
}

TEST_F(MigrationAttempt, GithubGetsARepositoryThenTheExactImport)
{
    server.setGithubImportLegacy(true);
    EXPECT_EQ(attempt("gitlab-main", "github-target", "gitlab-a", "a"), 0);
    EXPECT_EQ(nlohmann::json::parse(sent("POST").at(0).body)["name"], "gitlab-a");
    const auto puts = sent("PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].target, target(Kind::Github, "/repos/hub/gitlab-a/import"));
    EXPECT_EQ(puts[0].body, R"({"vcs": "git","vcs_url": ")" + clone +
                                R"(","vcs_username": "lab","vcs_password": "glpat-lab-token"})");
    EXPECT_EQ(puts[0].header("Authorization"), "token ghp-hub-token");
    EXPECT_EQ(control<QLineEdit>("LabeledEdit1")->text(), "gitlab-a");
    EXPECT_FALSE(log().contains("glpat-lab-token"));
    EXPECT_TRUE(log().contains(R"("vcs_password": "***************")"));
    EXPECT_TRUE(exists(Kind::Github, "hub", "gitlab-a"));
}

TEST_F(MigrationAttempt, TakenNameIsOutcomeMinusOne)
{
    EXPECT_EQ(attempt("gitlab-main", "gitea-target", "gitlab-proj", "proj"), -1);
    server.setGithubImportLegacy(true);
    EXPECT_EQ(attempt("gitlab-main", "github-target", "gitlab-proj", "proj"), -1);
    EXPECT_TRUE(sent("PUT").empty());
}

TEST_F(MigrationAttempt, SuccessfulAnswerMentioningSameIsOutcomeZero)
{
    EXPECT_EQ(attempt("gitea-main", "gitea-target", "gitea-twin", "twin", "the same as its sibling"), 0);
    EXPECT_TRUE(log().contains("the same as its sibling"));
}

TEST_F(MigrationAttempt, RefusalWithAMessageIsOutcomeOne)
{
    EXPECT_EQ(attempt("gitlab-main", "gitea-target", "bad name!", "a"), 1);
    EXPECT_EQ(text("Label5"), "422");
}

TEST_F(MigrationAttempt, SameGiteaAccountIsRefusedWithoutARequest)
{
    EXPECT_EQ(attempt("gitea-main", "gitea-main", "gitea-a", "a"), 1);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(prompts.plain.messages, QStringList{"Migrating between same gitea server is not allowed"});
}

// bitbucket's git over HTTPS takes the API token with its fixed user name, never the
// e-mail that its REST interface takes.
TEST_F(MigrationAttempt, BitbucketSourceSendsTheTokensGitUserName)
{
    EXPECT_EQ(attempt("bitbucket-team", "gitea-target", "bitbucket-a", "a"), 0);
    EXPECT_EQ(nlohmann::json::parse(sent("POST").at(0).body)["auth_username"], "x-bitbucket-api-token-auth");
    EXPECT_TRUE(exists(Kind::Gitea, "tgt", "bitbucket-a"));
}

TEST_F(MigrationAttempt, TransportFailureIsLoggedAsOutcomeOne)
{
    server.addFault({hostsim::FaultType::Cut, "/repos/migrate", 0, -1, 0});
    QString failure;
    EXPECT_EQ(attempt("gitlab-main", "gitea-target", "gitlab-a", "a", "About a", &failure), 1);
    const QStringList caught = log().split('\n').filter(QRegularExpression("^Http\\w*Error:"));
    ASSERT_EQ(caught.size(), 1);
    EXPECT_EQ(failure, caught[0]);
    EXPECT_EQ(text("Label5"), "0");
}

// The target service fetches from the clone address with the source token, so an address
// that could take the token elsewhere is refused before anything is sent, to either kind.
TEST_F(MigrationAttempt, UnsafeCloneAddressIsRefusedBeforeAnythingIsSent)
{
    const QString notPlain = "not a plain http or https address";
    const std::pair<QString, QString> addresses[] = {
        {"file:///etc", notPlain},
        {"ext::sh -c touch% /tmp/owned", notPlain},
        {"/srv/git/a.git", notPlain},
        {"http://169.254.169.254/latest/meta-data", "plain http, but the account is reached over https"},
    };
    for (const char* targetLabel : {"gitea-target", "github-target"})
        for (const auto& [address, why] : addresses) {
            SCOPED_TRACE(targetLabel + (" " + address.toStdString()));
            select("gitlab-main");
            chooseTarget(targetLabel);
            server.clearRequests();
            QString failure;
            EXPECT_EQ(form->migrateRepository("gitlab-x", address, "d", &failure), 1);
            EXPECT_EQ(failure, why);
            EXPECT_TRUE(server.requests().empty());
        }
}

// Through the click, the one line for a copy not made names the refused address and why.
TEST_F(Operations, RefusedCloneAddressGetsTheOneFailureLine)
{
    hostsim::Fault local{hostsim::FaultType::Rewrite, "/projects"};
    local.find = server.cloneUrl(Kind::Gitlab, "lab", "a");
    local.body = "file:///etc/passwd";
    server.addFault(local);
    listAndCheck("gitlab-main", {"a"});
    chooseTarget("gitea-target");
    form->MigrateClick();
    testing::waitForRun(*form);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(memo("Memo2").mid(2),
              (QStringList{"migrate failed for file:///etc/passwd: not a plain http or https address",
                           "migrate cycle finished for file:///etc/passwd", "migrated 0 of 1"}));
}

// gitea answers only once it has cloned the source: the stall rule of other requests
// does not apply, the migration's own overall limit does.
TEST_F(MigrationAttempt, MigrationWaitsForALateAnswerUpToItsOwnLimit)
{
    using std::chrono::seconds;
    form->IdHTTP1().setLimits({HttpLimits().answerBytes, seconds(60), seconds(1)});
    hostsim::Fault late{hostsim::FaultType::Delay, "/repos/migrate", 0, -1, 2500};
    server.addFault(late);
    EXPECT_EQ(attempt("gitlab-main", "gitea-target", "gitlab-a", "a"), 0);
    EXPECT_EQ(text("Label5"), "201");
    EXPECT_TRUE(exists(Kind::Gitea, "tgt", "gitlab-a"));

    form->setMigrationLimits({HttpLimits().answerBytes, seconds(1), seconds(0)});
    attempt("gitlab-main", "gitea-target", "gitlab-b", "b");
    EXPECT_EQ(log().split('\n').filter(QRegularExpression("^HttpTimeoutError:")).size(), 1);
    EXPECT_EQ(text("Label5"), "0");
}

// ---------------------------------------------------------------- deletion, the click

TEST_F(Operations, DeletionDoesNothingWithoutTheChord)
{
    listAndCheck("gitea-main", {"a", "b"});
    chordHeld = false;
    form->DeleteClick();
    testing::waitForRun(*form);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(memo("Memo2"), QStringList{"Memo2"});
    EXPECT_TRUE(exists(Kind::Gitea, "tea", "a"));
}

struct DeletionCase {
    const char* title;
    QString label;
    Kind kind;
    std::string owner;
    QStringList names; // checked, in table order
    std::vector<std::string> targetSuffixes;
    std::vector<std::string> pathsGone;
    bool marks = false; // gitlab only marks a project for deletion
};

const DeletionCase kDeletionCases[] = {
    {"gitlab_owner_and_path",
     "gitlab-main",
     Kind::Gitlab,
     "lab",
     {"a", "b", "c"},
     {"/projects/lab%2fa", "/projects/lab%2fb", "/projects/lab%2fc"},
     {"a", "b", "c"},
     true},
    {"gitlab_path_not_display_name",
     "gitlab-main",
     Kind::Gitlab,
     "lab",
     {"My Project"},
     {"/projects/lab%2fmy-project"},
     {"my-project"},
     true},
    {"gitea",
     "gitea-main",
     Kind::Gitea,
     "tea",
     {"a", "b", "c"},
     {"/repos/tea/a", "/repos/tea/b", "/repos/tea/c"},
     {"a", "b", "c"}},
    {"github",
     "my-github",
     Kind::Github,
     "octo",
     {"a", "b", "c"},
     {"/repos/octo/a", "/repos/octo/b", "/repos/octo/c"},
     {"a", "b", "c"}},
    {"bitbucket_by_slug",
     "bitbucket-team",
     Kind::Bitbucket,
     "team",
     {"a", "MyRepo"},
     {"/team/a", "/team/myrepo"},
     {"a", "myrepo"}},
};

class DeletionClick : public Operations, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(DeletionClick, QueuesDeletesEachAndListsAgain)
{
    const DeletionCase& c = GetParam();
    listAndCheck(c.label, c.names);
    form->DeleteClick();
    testing::waitForRun(*form);

    QStringList progress{"Memo2"};
    for (const QString& name : c.names)
        progress << "path : " + name + "pushed";
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    for (const QString& name : c.names) {
        if (c.marks)
            progress << "marked for deletion: " + name + " (" + today + ")";
        progress << "delete cycle finished for " + name;
    }
    progress << (c.marks ? QString("deleted 0 of %1, %1 marked for deletion") : QString("deleted %1 of %1"))
                    .arg(c.names.size());
    EXPECT_EQ(memo("Memo2"), progress);

    // A few go at once (github's one at a time): the service may receive them in any order.
    std::vector<std::string> targets;
    for (const auto& request : sent("DELETE"))
        targets.push_back(request.target);
    std::vector<std::string> expected;
    for (const std::string& suffix : c.targetSuffixes)
        expected.push_back(target(c.kind, suffix));
    if (c.kind != Kind::Github) {
        std::sort(targets.begin(), targets.end());
        std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(targets, expected);
    for (const std::string& path : c.pathsGone)
        EXPECT_FALSE(exists(c.kind, c.owner, path)) << path;
    EXPECT_FALSE(sent("GET").empty()); // listed again
    for (const QString& name : c.names)
        EXPECT_FALSE(tableNames().contains(name)) << name.toStdString();
    EXPECT_FALSE(tableNames().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeletionClick, ::testing::ValuesIn(kDeletionCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(Operations, DeletionLoopGoesOnAfterARefusalAndACutConnection)
{
    listAndCheck("gitea-main", {"a", "b", "c"});
    form->deleteRepository("a"); // the row stays: its deletion is refused in the loop
    server.clearRequests();
    server.addFault({hostsim::FaultType::Cut, "/repos/tea/b", 0, 1, 0});
    form->DeleteClick();
    testing::waitForRun(*form);
    EXPECT_EQ(sent("DELETE").size(), 3u);
    QStringList progress = memo("Memo2").mid(4);
    ASSERT_EQ(progress.size(), 6);
    // The cut connection's line: the class name and the client's message.
    EXPECT_TRUE(progress.takeAt(2).startsWith("delete failed for b: HttpTransportError:")) << progress[2].toStdString();
    EXPECT_EQ(progress,
              (QStringList{"delete refused for a: 404 The target couldn't be found.", "delete cycle finished for a",
                           "delete cycle finished for b", "delete cycle finished for c", "deleted 1 of 3"}));
    ASSERT_EQ(prompts.plain.messages.size(), 1);
    EXPECT_TRUE(prompts.plain.messages[0].startsWith("Http"));
    EXPECT_EQ(prompts.stopQuestions.size(), 1); // the box offered to stop; the test went on
    EXPECT_FALSE(exists(Kind::Gitea, "tea", "c"));
}

// Rows deleted while every deletion's connection is cut; stop: what the box answers.
class CutDeletions : public Operations {
protected:
    QStringList deleteAll(const QStringList& names, bool stop)
    {
        listAndCheck("gitea-main", names);
        server.addFault({hostsim::FaultType::Cut, "/repos/tea/"});
        prompts.stop = stop;
        form->DeleteClick();
        testing::waitForRun(*form);
        return memo("Memo2").mid(names.size() + 1); // after the queue's lines
    }
};

// A server that fails every row alike asks once whether to stop: going on shows no second
// box, and each row's failure is still in the lower log.
TEST_F(CutDeletions, AskOnceAndGoOn)
{
    const QStringList names{"a", "b", "c"};
    const QStringList progress = deleteAll(names, false);
    EXPECT_EQ(sent("DELETE").size(), 3u);
    ASSERT_EQ(prompts.plain.messages, QStringList{"HttpTransportError"});
    ASSERT_EQ(prompts.stopQuestions.size(), 1);
    EXPECT_TRUE(prompts.stopQuestions[0].contains("\"a\"")) << prompts.stopQuestions[0].toStdString();
    ASSERT_EQ(progress.size(), 7);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(progress[2 * i].startsWith("delete failed for " + names[i] + ": HttpTransportError:"));
        EXPECT_EQ(progress[2 * i + 1], "delete cycle finished for " + names[i]);
    }
    EXPECT_EQ(progress.last(), "deleted 0 of 3");
    EXPECT_FALSE(sent("GET").empty()); // listed again, as after every deletion that was not stopped
}

// Four deletions are in flight when the first one's box asks; stopping sends none of the rows
// after them, and says so for each.
TEST_F(CutDeletions, StoppingSendsNothingMore)
{
    const QStringList names{"a", "b", "c", "taken", "twin"};
    QStringList progress = deleteAll(names, true);
    EXPECT_EQ(sent("DELETE").size(), 4u);
    EXPECT_TRUE(sent("GET").empty()); // a stopped deletion is not listed again
    ASSERT_EQ(progress.size(), 10) << progress.join('\n').toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(progress[2 * i].startsWith("delete failed for " + names[i] + ": HttpTransportError:"));
        EXPECT_EQ(progress[2 * i + 1], "delete cycle finished for " + names[i]);
    }
    EXPECT_EQ(progress.mid(8), (QStringList{"not deleted, cancelled: twin", "deleted 0 of 5"}));
    EXPECT_EQ(prompts.stopQuestions.size(), 1);
}

// An account of unknown kind lists nothing, so the table it shows is always another account's.
TEST_F(Operations, DeletionOnAnUnknownKindSendsNothing_TheRowsAreAnotherAccounts)
{
    listAndCheck("gitea-main", {"a", "b"});
    select("nothing");
    form->DeleteClick();
    testing::waitForRun(*form);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(memo("Memo2"), QStringList{"Memo2"});
    ASSERT_EQ(prompts.plain.messages.size(), 1);
    EXPECT_TRUE(prompts.plain.messages[0].contains("\"gitea-main\"")) << prompts.plain.messages[0].toStdString();
}

// ---------------------------------------------------------------- migration, the click

struct RenameCase {
    const char* title;
    bool prefix;
    QString targetLabel;
    bool legacyImport;
    QString first;
    QString second;
};

class MigrationRename : public Operations, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(MigrationRename, TakenNameIsRetriedOnceWithTheKindWordInFront)
{
    const RenameCase& c = GetParam();
    server.setGithubImportLegacy(c.legacyImport);
    listAndCheck("gitlab-main", {"proj"});
    chooseTarget(c.targetLabel);
    control<QCheckBox>("cprefix")->setChecked(c.prefix);
    form->MigrateClick();
    testing::waitForRun(*form);

    const std::string clone = server.cloneUrl(Kind::Gitlab, "lab", "proj");
    const bool github = c.targetLabel.contains("github");
    const Kind targetKind = github ? Kind::Github : Kind::Gitea;
    const std::string owner = github ? "hub" : "tgt";
    QStringList attempts;
    for (const auto& post : sent("POST")) {
        const auto body = nlohmann::json::parse(post.body);
        attempts << QString::fromStdString(body.value(github ? "name" : "repo_name", ""));
    }
    EXPECT_EQ(attempts, (QStringList{c.first, c.second}));
    EXPECT_EQ(
        memo("Memo2"),
        (QStringList{"Memo2", "path : proj url : " + QString::fromStdString(clone), "path is renamed to: " + c.second,
                     "migrate cycle finished for " + QString::fromStdString(clone), "migrated 1 of 1"}));
    const auto migrated = server.repository(targetKind, owner, c.second.toStdString());
    ASSERT_TRUE(migrated.has_value());
    EXPECT_FALSE(migrated->empty);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MigrationRename,
    ::testing::Values(RenameCase{"gitea_prefixed", true, "gitea-target", false, "gitlab-proj", "gitlabgitlab-proj"},
                      RenameCase{"gitea_unprefixed", false, "gitea-target", false, "proj", "gitlabproj"},
                      RenameCase{"github_prefixed", true, "github-target", true, "gitlab-proj", "gitlabgitlab-proj"},
                      RenameCase{"github_unprefixed", false, "github-target", true, "proj", "gitlabproj"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(Operations, SuccessfulAnswerMentioningSameIsNotRetried)
{
    listAndCheck("gitea-main", {"twin"});
    chooseTarget("gitea-target");
    form->MigrateClick();
    testing::waitForRun(*form);
    EXPECT_EQ(sent("POST").size(), 1u);
    EXPECT_TRUE(control<common::OutputView>("Memo1")->text().contains("the same as its sibling"));
    EXPECT_EQ(memo("Memo2").size(), 4);
    EXPECT_EQ(memo("Memo2").last(), "migrated 1 of 1");
}

TEST_F(Operations, SameGiteaAccountIsRefusedOncePerRow)
{
    listAndCheck("gitea-main", {"a", "b"});
    chooseTarget("gitea-main");
    form->MigrateClick();
    testing::waitForRun(*form);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(prompts.plain.messages, (QStringList{"Migrating between same gitea server is not allowed",
                                                   "Migrating between same gitea server is not allowed"}));
    EXPECT_EQ(memo("Memo2").filter("migrate cycle finished for ").size(), 2);
}

TEST_F(Operations, MigrationWithoutATargetEntryShowsAMessageAndSendsNothing)
{
    listAndCheck("gitlab-main", {"a"});
    control<QComboBox>("ComboBox2")->setEditText("no such target");
    EXPECT_EQ(form->currentTarget(), -1);
    form->MigrateClick();
    testing::waitForRun(*form);
    EXPECT_TRUE(server.requests().empty());
    ASSERT_EQ(prompts.plain.messages.size(), 1);
    EXPECT_TRUE(prompts.plain.messages[0].contains("target"));
}

// ---------------------------------------------------------------- migration target

TEST_F(Operations, TargetChoiceSwitchesTheMigrateButton)
{
    QPushButton* migrate = control<QPushButton>("Migrate");
    chooseTarget("github-target");
    EXPECT_FALSE(migrate->isEnabled());
    chooseTarget("gitea-github-mirror");
    EXPECT_TRUE(migrate->isEnabled());
    chooseTarget("my-github");
    EXPECT_FALSE(migrate->isEnabled());
    chooseTarget("gitea-target");
    EXPECT_TRUE(migrate->isEnabled());
    EXPECT_EQ(form->targets().labels.at(form->currentTarget()), "gitea-target");
}

} // namespace
} // namespace repodesk
