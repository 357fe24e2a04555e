// repodesk-cli run as a program against hostsim over HTTPS: the requests it sends are
// those the window sends for the same operation, its output parses, its exit codes.
#include "credentials/credentials_file.h"
#include "credentials/tcodec.h"
#include "repodesk/window/testing/operations_fixture.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>

namespace repodesk {
namespace {

using hostsim::Kind;
using testing::kRecords;

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

// The accounts of the operations fixture, in a configuration folder of its own.
class Cli : public ::testing::Test {
protected:
    explicit Cli(const hostsim::Seed& seed = testing::operationsSeed()) : server(seed, testing::tlsOptions())
    {
        server.start();
        QDir(config.path()).mkpath("repodesk");
        writeCredentials("noenc-urls-pats.txt", false);
    }

    QString credentialsPath(const char* file) const { return config.filePath(QStringLiteral("repodesk/") + file); }

    void writeCredentials(const char* file, bool encrypted, const QString& key = QString())
    {
        credentials::TCodec codec;
        codec.Password(key);
        QStringList lines;
        for (const testing::Record& r : kRecords) {
            const std::string id = r.kind == Kind::Bitbucket ? r.owner + "," + testing::kBitbucketUser : r.owner;
            lines << "free text" << r.label;
            for (const std::string& field : {server.baseUrl(r.kind), id, r.token}) {
                const QString text = QString::fromStdString(field);
                lines << (encrypted ? codec.EncryptAnsiString(text) : text);
            }
        }
        credentials::writeLinesAtomically(credentialsPath(file), lines);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("CURL_CA_BUNDLE", QString::fromStdString(server.caFile()));
        environment.remove("QT_LOGGING_RULES");
        return environment;
    }

    // The program running while the test acts on it (signals), standard input closed.
    std::unique_ptr<QProcess> start(const QStringList& arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->start(QStringLiteral(REPODESK_CLI), arguments);
        process->closeWriteChannel();
        return process;
    }
    void interrupt(const QProcess& process) const { ::kill(pid_t(process.processId()), SIGINT); }
    // Waits until the server has received a request whose target holds part.
    bool waitForRequest(const std::string& part) const
    {
        return QTest::qWaitFor(
            [&] {
                for (const auto& request : server.requests())
                    if (request.target.find(part) != std::string::npos)
                        return true;
                return false;
            },
            30000);
    }

    // outputFile: standard output goes there rather than into Ran::out.
    Ran run(const QStringList& arguments, const QByteArray& input = QByteArray(), const QString& outputFile = {})
    {
        QProcess process;
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(REPODESK_CLI), arguments);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    std::vector<hostsim::RecordedRequest> sent(const std::string& method) const { return server.requests(method); }

    // repodesk's window on the same credentials, the account of label selected.
    std::unique_ptr<TForm1> window(const QString& label)
    {
        QFile::copy(credentialsPath("noenc-urls-pats.txt"), programDir.filePath("noenc-urls-pats.txt"));
        qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(server.caFile()));
        auto form = std::make_unique<TForm1>(QStringList{}, programDir.path(), prompts);
        form->ComboBox1Change(form->accounts().labels.indexOf(label));
        return form;
    }

    QTemporaryDir config;
    QTemporaryDir programDir;
    testing::RecordingPrompts prompts;
    hostsim::Server server;
};

TEST_F(Cli, AccountsShowIndexLabelKindAndAddressButNoToken)
{
    const Ran accounts = run({"accounts"});
    EXPECT_EQ(accounts.exitCode, 0) << accounts.err.toStdString();
    const QStringList lines = accounts.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(std::size(kRecords)));
    EXPECT_TRUE(lines[0].startsWith(" 0  gitlab-main")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("gitlab")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromStdString(server.baseUrl(Kind::Gitlab))));
    for (const testing::Record& r : kRecords)
        EXPECT_FALSE(accounts.out.contains(QString::fromStdString(r.token))) << r.token;
}

struct ListCase {
    const char* name;
    const char* account; // as given to the program: a label or an index
    const char* label;
    QStringList names; // in the table's order
    bool commitsAsked;
};

class CliList : public Cli, public ::testing::WithParamInterface<ListCase> {};

// The same requests as the window's listing; the JSON parses back into the rows.
TEST_P(CliList, ListsEveryRepositoryInTheTablesOrder)
{
    const ListCase& c = GetParam();
    const Ran listed = run({"list", c.account, "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.err.isEmpty()) << listed.err.toStdString(); // no terminal: no progress
    std::vector<hostsim::RecordedRequest> cliGets = sent("GET");
    server.clearRequests();

    QJsonParseError error{};
    const QJsonArray rows = QJsonDocument::fromJson(listed.out.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << listed.out.toStdString();
    QStringList names;
    for (const QJsonValue& row : rows) {
        const QJsonObject object = row.toObject();
        names << object["name"].toString();
        EXPECT_TRUE(object["clone_url"].toString().startsWith(QString::fromStdString(server.rootUrl())));
        EXPECT_TRUE(object["private"].isBool());
        EXPECT_TRUE(object["empty"].isBool());
        EXPECT_GT(object["position"].toInt(), 0);
    }
    EXPECT_EQ(names, c.names);

    // The window, listing the same account.
    const std::unique_ptr<TForm1> form = window(c.label);
    form->ListClick();
    testing::waitForRun(*form);
    std::vector<hostsim::RecordedRequest> windowGets = sent("GET");
    ASSERT_EQ(cliGets.size(), windowGets.size());
    // bitbucket's commits requests go a few at once: in any order.
    const auto byTarget = [](const auto& one, const auto& other) { return one.target < other.target; };
    std::sort(cliGets.begin(), cliGets.end(), byTarget);
    std::sort(windowGets.begin(), windowGets.end(), byTarget);
    for (std::size_t i = 0; i < cliGets.size(); ++i) {
        EXPECT_EQ(cliGets[i].target, windowGets[i].target);
        EXPECT_EQ(cliGets[i].headers, windowGets[i].headers) << cliGets[i].target;
    }
    EXPECT_EQ(cliGets.size() > 1, c.commitsAsked);
    EXPECT_EQ(testing::columnTexts(*form, 1), c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliList,
    ::testing::Values(ListCase{"gitlab", "gitlab-main", "gitlab-main", {"a", "b", "c", "My Project", "proj"}, false},
                      ListCase{"gitea", "gitea-main", "gitea-main", {"a", "b", "c", "taken", "twin"}, false},
                      ListCase{"github", "my-github", "my-github", {"a", "b", "c", "taken"}, false},
                      ListCase{"bitbucket_by_index", "3", "bitbucket-team", {"a", "b", "c", "MyRepo"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, TableAndTabSeparatedShowTheSameRowsSafely)
{
    hostsim::Fault forged{hostsim::FaultType::Rewrite, "/user/repos"};
    forged.find = "About a\"";
    forged.body = "About a\\u001b[31mred\\nforged line\"";
    server.addFault(forged);
    for (const char* format : {"--tsv", ""}) {
        QStringList arguments{"list", "gitea-main"};
        if (*format)
            arguments << format;
        const Ran listed = run(arguments);
        ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6) << listed.out.toStdString(); // a header and five rows
        EXPECT_TRUE(lines[0].startsWith("name")) << format;
        EXPECT_FALSE(listed.out.contains(QChar(0x1b))) << format;
        EXPECT_TRUE(lines[1].contains(u"About a\u241b[31mred\u240aforged line"_qs)) << lines[1].toStdString();
        if (*format) {
            EXPECT_EQ(lines[1].split('\t').size(), 6);
        }
    }
}

struct CreateCase {
    const char* name;
    const char* account;
    Kind kind;
    std::string target; // below the kind's base address
};

class CliCreate : public Cli, public ::testing::WithParamInterface<CreateCase> {};

// The window's request for a repository of a name as long: address, headers, body.
TEST_P(CliCreate, SendsTheWindowsRequestAndPrintsTheCloneAddress)
{
    const CreateCase& c = GetParam();
    const Ran created = run({"create", c.account, "fresh", "--description", "made from a script"});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    const std::vector<hostsim::RecordedRequest> cliPosts = sent("POST");
    ASSERT_EQ(cliPosts.size(), 1u);
    EXPECT_TRUE(created.out.trimmed().startsWith(QString::fromStdString(server.rootUrl())))
        << created.out.toStdString();
    EXPECT_TRUE(created.out.trimmed().endsWith("fresh.git")) << created.out.toStdString();

    EXPECT_EQ(cliPosts[0].target, QUrl(QString::fromStdString(server.baseUrl(c.kind))).path().toStdString() + c.target);
    server.clearRequests();
    const std::unique_ptr<TForm1> form = window(c.account);
    form->findChild<QLineEdit*>("LabeledEdit1")->setText("frest");
    form->findChild<QLineEdit*>("LabeledEdit2")->setText("made from a script");
    form->CreateClick();
    testing::waitForRun(*form);
    const std::vector<hostsim::RecordedRequest> windowPosts = sent("POST");
    ASSERT_EQ(windowPosts.size(), 1u);
    auto asCli = [](std::string text) { return QString::fromStdString(text).replace("frest", "fresh"); };
    EXPECT_EQ(QString::fromStdString(cliPosts[0].target), asCli(windowPosts[0].target));
    EXPECT_EQ(cliPosts[0].headers, windowPosts[0].headers);
    EXPECT_EQ(QString::fromStdString(cliPosts[0].body), asCli(windowPosts[0].body));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliCreate,
                         ::testing::Values(CreateCase{"gitlab", "gitlab-main", Kind::Gitlab, "/projects"},
                                           CreateCase{"gitea", "gitea-main", Kind::Gitea, "/user/repos"},
                                           CreateCase{"github", "my-github", Kind::Github, "/user/repos"},
                                           CreateCase{"bitbucket", "bitbucket-team", Kind::Bitbucket, "/team/fresh"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, CreateOfATakenNameFailsWithTheServicesStatus)
{
    const Ran created = run({"create", "gitea-main", "taken"});
    EXPECT_EQ(created.exitCode, 1);
    EXPECT_TRUE(created.err.contains("create failed: 409")) << created.err.toStdString();
}

struct DeleteCase {
    const char* name;
    const char* account;
    Kind kind;
    std::string owner;
    QStringList names;
    std::string firstTarget; // the first DELETE, below the kind's base address
    std::vector<std::string> pathsGone;
    bool marks = false; // gitlab only marks a project for deletion
};

class CliDelete : public Cli, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(CliDelete, DeletesTheNamedRepositoriesWithYes)
{
    const DeleteCase& c = GetParam();
    const Ran deleted = run(QStringList{"delete", c.account} + c.names + QStringList{"--yes"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    const QStringList lines = deleted.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), c.names.size() + 1);
    EXPECT_EQ(lines.last(), (c.marks ? QString("deleted 0 of %1, %1 marked for deletion") : QString("deleted %1 of %1"))
                                .arg(c.names.size()));
    const std::vector<hostsim::RecordedRequest> deletes = sent("DELETE");
    ASSERT_EQ(deletes.size(), std::size_t(c.names.size()));
    // A few go at once: the first name's request is among them, in any place.
    const std::string first = QUrl(QString::fromStdString(server.baseUrl(c.kind))).path().toStdString() + c.firstTarget;
    EXPECT_TRUE(std::any_of(deletes.begin(), deletes.end(), [&](const auto& request) {
        return request.target == first;
    })) << first;
    for (const std::string& path : c.pathsGone)
        EXPECT_FALSE(server.repository(c.kind, c.owner, path).has_value()) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CliDelete,
    ::testing::Values(
        DeleteCase{"gitlab_by_path",
                   "gitlab-main",
                   Kind::Gitlab,
                   "lab",
                   {"My Project"},
                   "/projects/lab%2fmy-project",
                   {"my-project"},
                   true},
        DeleteCase{"gitea", "gitea-main", Kind::Gitea, "tea", {"a", "b"}, "/repos/tea/a", {"a", "b"}},
        DeleteCase{"github", "my-github", Kind::Github, "octo", {"c"}, "/repos/octo/c", {"c"}},
        DeleteCase{
            "bitbucket_by_slug", "bitbucket-team", Kind::Bitbucket, "team", {"MyRepo"}, "/team/myrepo", {"myrepo"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, DeleteWithoutYesAndWithoutATerminalDeletesNothing)
{
    const Ran refused = run({"delete", "gitea-main", "a"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("--yes")) << refused.err.toStdString();
    EXPECT_TRUE(sent("DELETE").empty());
}

TEST_F(Cli, DeleteOfAnUnknownNameDeletesNothing)
{
    const Ran refused = run({"delete", "gitea-main", "a", "no-such", "--yes"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("no repository \"no-such\"")) << refused.err.toStdString();
    EXPECT_TRUE(sent("DELETE").empty());
}

TEST_F(Cli, SkipMissingReportsTheNamesGoneAndDeletesTheRest)
{
    const Ran deleted = run({"delete", "gitea-main", "gone-already", "a", "--yes", "--skip-missing"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(deleted.out.split('\n', Qt::SkipEmptyParts),
              (QStringList{"already gone: gone-already", "deleted a", "deleted 1 of 1"}));
    EXPECT_EQ(sent("DELETE").size(), 1u);

    const Ran nothingLeft = run({"delete", "gitea-main", "a", "--yes", "--skip-missing"});
    EXPECT_EQ(nothingLeft.exitCode, 0) << nothingLeft.err.toStdString();
    EXPECT_EQ(nothingLeft.out.split('\n', Qt::SkipEmptyParts), (QStringList{"already gone: a", "deleted 0 of 0"}));
    EXPECT_EQ(run({"list", "gitea-main", "--skip-missing"}).exitCode, 2);
}

TEST_F(Cli, ARateLimitIsWaitedOutAndTheSameRequestSentAgain)
{
    hostsim::Fault refusal{hostsim::FaultType::RateLimit, "/repos/tea/a"};
    refusal.retryAfter = 1;
    refusal.times = 1;
    server.addFault(refusal);
    const Ran deleted = run({"delete", "gitea-main", "a", "b", "--yes"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(deleted.out.split('\n', Qt::SkipEmptyParts), (QStringList{"deleted a", "deleted b", "deleted 2 of 2"}));
    std::vector<hostsim::RecordedRequest> forA;
    for (const auto& request : sent("DELETE"))
        if (request.target.ends_with("/repos/tea/a"))
            forA.push_back(request);
    ASSERT_EQ(forA.size(), 2u);
    EXPECT_GE(forA[1].received - forA[0].received, std::chrono::seconds(1));
}

TEST_F(Cli, AFirstCtrlCEndsAWaitAtOnceAndExitsOne)
{
    hostsim::Fault refusal{hostsim::FaultType::RateLimit, "/repos/octo/a"};
    refusal.retryAfter = 3600;
    server.addFault(refusal);
    const std::unique_ptr<QProcess> deleting = start({"delete", "my-github", "a", "b", "--yes"});
    ASSERT_TRUE(waitForRequest("/repos/octo/a"));
    QTest::qWait(200); // the refusal has come back: the wait is on
    interrupt(*deleting);
    ASSERT_TRUE(deleting->waitForFinished(10000));
    EXPECT_EQ(deleting->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(deleting->exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(deleting->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"not deleted, cancelled: a", "not deleted, cancelled: b", "deleted 0 of 2"}));
    EXPECT_TRUE(QString::fromUtf8(deleting->readAllStandardError()).contains("stopping after the requests in flight"));
    EXPECT_EQ(sent("DELETE").size(), 1u);
}

TEST_F(Cli, ASecondCtrlCEndsItAtOnce)
{
    hostsim::Fault late{hostsim::FaultType::Delay, "/repos/tea/a"};
    late.delayMs = 3000; // the server holds its end as long
    server.addFault(late);
    const std::unique_ptr<QProcess> deleting = start({"delete", "gitea-main", "a", "--yes"});
    ASSERT_TRUE(waitForRequest("/repos/tea/a"));
    interrupt(*deleting); // waits for the request in flight
    EXPECT_FALSE(deleting->waitForFinished(300));
    interrupt(*deleting);
    ASSERT_TRUE(deleting->waitForFinished(5000));
    EXPECT_EQ(deleting->exitStatus(), QProcess::CrashExit);
}

TEST_F(Cli, ARefusedDeletionIsOneFailedLineAndExitCodeOne)
{
    hostsim::Fault refusal{hostsim::FaultType::Answer, "/repos/tea/b"};
    refusal.status = 403;
    refusal.body = R"({"message":"token may not delete"})";
    server.addFault(refusal);
    const Ran deleted = run({"delete", "gitea-main", "a", "b", "--yes"});
    EXPECT_EQ(deleted.exitCode, 1);
    EXPECT_EQ(deleted.out.split('\n', Qt::SkipEmptyParts),
              (QStringList{"deleted a", "delete failed for b: 403 token may not delete", "deleted 1 of 2"}));
}

struct MigrateCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    QStringList lines;
    Kind targetKind;
    std::string targetOwner;
    std::string made; // the path of the copy on the target; empty: none
};

class CliMigrate : public Cli, public ::testing::WithParamInterface<MigrateCase> {};

TEST_P(CliMigrate, CopiesAsTheWindowsMigrateDoes)
{
    const MigrateCase& c = GetParam();
    const Ran migrated = run(c.arguments);
    EXPECT_EQ(migrated.exitCode, c.exitCode) << migrated.err.toStdString();
    EXPECT_EQ(migrated.out.split('\n', Qt::SkipEmptyParts), c.lines) << migrated.err.toStdString();
    if (!c.made.empty()) {
        EXPECT_TRUE(server.repository(c.targetKind, c.targetOwner, c.made).has_value()) << c.made;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CliMigrate,
    ::testing::Values(MigrateCase{"GiteaMigratesOnTheServer",
                                  {"migrate", "gitlab-main", "a", "b", "--to", "gitea-target"},
                                  0,
                                  {"migrated a", "migrated b", "migrated 2 of 2"},
                                  Kind::Gitea,
                                  "tgt",
                                  "b"},
                      MigrateCase{"PrefixedNameTakenIsTriedOnceMore",
                                  {"migrate", "gitlab-main", "proj", "b", "--to", "4", "--prefix"},
                                  0,
                                  {"migrated proj as gitlabgitlab-proj", "migrated b as gitlab-b", "migrated 2 of 2"},
                                  Kind::Gitea,
                                  "tgt",
                                  "gitlabgitlab-proj"},
                      MigrateCase{"GithubTargetGetsACopy",
                                  {"migrate", "gitea-main", "c", "--to", "github-target"},
                                  0,
                                  {"migrated c", "migrated 1 of 1"},
                                  Kind::Github,
                                  "hub",
                                  "c"},
                      MigrateCase{"WithinOneGiteaServerIsRefused",
                                  {"migrate", "gitea-main", "a", "--to", "gitea-main"},
                                  1,
                                  {"migrate failed for a: Migrating between same gitea server is not allowed",
                                   "migrated 0 of 1"},
                                  Kind::Gitea,
                                  "tea",
                                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's migration request for the same repository, once the CLI's copy is gone again.
TEST_F(Cli, MigrateSendsTheWindowsMigrationRequest)
{
    ASSERT_EQ(run({"migrate", "gitlab-main", "a", "--to", "gitea-target"}).exitCode, 0);
    const std::vector<hostsim::RecordedRequest> cliPosts = sent("POST");
    ASSERT_EQ(cliPosts.size(), 1u);
    ASSERT_EQ(run({"delete", "gitea-target", "a", "--yes"}).exitCode, 0);
    server.clearRequests();

    const std::unique_ptr<TForm1> form = window("gitlab-main");
    form->ListClick();
    testing::waitForRun(*form);
    testing::tableModel(*form).setChecked(int(testing::columnTexts(*form, 1).indexOf("a")), true);
    form->findChild<QCheckBox*>("cprefix")->setChecked(false);
    form->ComboBox2Change(int(form->targets().labels.indexOf("gitea-target")));
    form->MigrateClick();
    testing::waitForRun(*form);
    const std::vector<hostsim::RecordedRequest> windowPosts = sent("POST");
    ASSERT_EQ(windowPosts.size(), 1u);
    EXPECT_EQ(cliPosts[0].target, windowPosts[0].target);
    EXPECT_EQ(cliPosts[0].headers, windowPosts[0].headers);
    EXPECT_EQ(cliPosts[0].body, windowPosts[0].body);
}

// A delete killed after 7 of 20 deletions leaves the 7 lines of what it did, whether its
// output goes to a pipe or to a file: each line is written out as it is printed.
TEST_F(Cli, AKilledDeleteLeavesTheLinesOfWhatItDid)
{
    qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(server.caFile()));
    ServiceClients clients;
    const std::unique_ptr<HostingService> lab =
        makeService({"gitlab-main", QString::fromStdString(server.baseUrl(Kind::Gitlab)), "lab", "glpat-lab-token",
                     HostKind::gitlab},
                    clients);
    const QTemporaryDir outputs;
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "to a file" : "to a pipe");
        QStringList names;
        for (int i = 1; i <= 20; ++i) {
            names << QStringLiteral("%1%2").arg(toFile ? "file" : "pipe").arg(i, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(lab->create({names.last(), "doomed", true}).created);
        }
        server.clearFaults();
        server.clearRequests();
        // The eighth deletion is answered late: the program is killed while it waits.
        hostsim::Fault late{hostsim::FaultType::Delay, "/projects/lab%2f" + names[7].toStdString()};
        late.delayMs = 2000;
        server.addFault(late);

        QProcess process;
        const QString file = outputs.filePath("out.txt");
        if (toFile)
            process.setStandardOutputFile(file);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("CURL_CA_BUNDLE", QString::fromStdString(server.caFile()));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(REPODESK_CLI),
                      QStringList{"delete", "gitlab-main"} + names + QStringList{"--yes"});
        // Four deletions are in flight at once, the next one sent only once the lines before it
        // are written: the eleventh request means the first seven lines are out, and the eighth's
        // late answer holds every later one.
        for (int waited = 0; sent("DELETE").size() < 11 && waited < 30000; waited += 10)
            QThread::msleep(10);
        ASSERT_EQ(sent("DELETE").size(), 11u);
        process.kill();
        ASSERT_TRUE(process.waitForFinished(30000));

        QByteArray output = process.readAllStandardOutput();
        if (toFile) {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            output = written.readAll();
        }
        // gitlab marks each project; the day in the line is the server's.
        ASSERT_TRUE(output.endsWith('\n')) << output.toStdString();
        const QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 7) << output.toStdString();
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(lines[i].startsWith("marked for deletion: " + names[i] + " (")) << lines[i].toStdString();
    }
}

// A git copy that fails deletes the repository it made on the target and says so.
TEST_F(Cli, AFailedGitCopySaysItsRepositoryWasDeletedAgain)
{
    server.addFault({hostsim::FaultType::Status500, "/git/gitea/tea/c.git"});
    const Ran migrated = run({"migrate", "gitea-main", "c", "--to", "github-target"});
    EXPECT_EQ(migrated.exitCode, 1) << migrated.err.toStdString();
    EXPECT_EQ(migrated.out.split('\n', Qt::SkipEmptyParts),
              (QStringList{"migrate failed for c: git copy failed with exit code 128; the repository made for the "
                           "copy, " +
                               QString::fromStdString(server.rootUrl()) + "/web/github/hub/c, was deleted again",
                           "migrated 0 of 1"}));
    EXPECT_FALSE(server.repository(Kind::Github, "hub", "c").has_value());
}

// The credentials file's modes: others may read it (a warning on standard error), others may
// change it (refused like a damaged file).
TEST_F(Cli, ACredentialsFileOthersMayReadIsWarnedOfOneTheyMayChangeIsRefused)
{
    const QString path = credentialsPath("noenc-urls-pats.txt");
    QFile::setPermissions(path, QFile::Permissions(0x6644));
    const Ran warned = run({"accounts"});
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_EQ(warned.err.toStdString(),
              QString("repodesk-cli: warning: Other users may read \"%1\" (mode 0644). \"chmod go-r '%1'\" keeps "
                      "them out.\n")
                  .arg(path)
                  .toStdString());
    EXPECT_EQ(warned.out.split('\n', Qt::SkipEmptyParts).size(), int(std::size(kRecords)));

    QFile::setPermissions(path, QFile::Permissions(0x6666));
    const Ran refused = run({"accounts"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err.toStdString(),
              QString("repodesk-cli: the credentials file cannot be read: File \"%1\" may be changed by other users "
                      "(mode 0666), who could send its tokens to a server of theirs. \"chmod go-w '%1'\" mends it.\n")
                  .arg(path)
                  .toStdString());
    EXPECT_TRUE(refused.out.isEmpty());
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    QByteArray input;
    int exitCode;
    const char* said; // on standard error; empty: nothing checked
};

class CliUsage : public Cli, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsage, EndsWithItsCodeAndSaysWhy)
{
    const UsageCase& c = GetParam();
    const Ran result = run(c.arguments, c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(c.said)) << result.err.toStdString();
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(
        UsageCase{"NoSubcommand", {}, {}, 2, "a subcommand is needed"},
        UsageCase{"UnknownSubcommand", {"rename"}, {}, 2, "unknown subcommand rename"},
        UsageCase{"UnknownOption", {"list", "gitea-main", "--xml"}, {}, 2, "unknown option --xml"},
        UsageCase{"MissingOperand", {"create", "gitea-main"}, {}, 2, "wrong number of operands"},
        UsageCase{"UnknownAccount", {"list", "nowhere"}, {}, 2, "no account \"nowhere\""},
        UsageCase{"IndexOutOfRange", {"list", "99"}, {}, 2, "no account \"99\""},
        UsageCase{"LabelOfNoKind", {"list", "nothing"}, {}, 2, "names no kind of service"},
        UsageCase{"MigrateWithoutTarget", {"migrate", "gitlab-main", "a"}, {}, 2, "needs --to TARGET"},
        UsageCase{"MigrateToNoTarget",
                  {"migrate", "gitea-main", "a", "--to", "gitlab-main"},
                  {},
                  2,
                  "is no migration target"},
        UsageCase{"Help", {"list", "--help"}, {}, 0, ""},
        UsageCase{"EmptyValueAfterEquals", {"migrate", "gitlab-main", "a", "--to="}, {}, 2, "needs --to TARGET"},
        UsageCase{"FlagWithAValue", {"list", "gitea-main", "--json=yes"}, {}, 2, "--json takes no value"},
        UsageCase{"OptionAfterDashDash", {"list", "--", "gitea-main", "--json"}, {}, 2, "wrong number of operands"}),
    [](const auto& info) { return std::string(info.param.name); });

// --option=value as gh takes it, and "--" before operands that look like options.
TEST_F(Cli, ValuesAfterEqualsAndOperandsAfterDashDashAreUnderstood)
{
    const Ran migrated = run({"migrate", "gitlab-main", "a", "--to=gitea-target"});
    EXPECT_EQ(migrated.exitCode, 0) << migrated.err.toStdString();
    const Ran deleted = run({"delete", "gitea-main", "--yes", "--", "--not-an-option"});
    EXPECT_EQ(deleted.exitCode, 1);
    EXPECT_TRUE(deleted.err.contains("has no repository \"--not-an-option\"")) << deleted.err.toStdString();
}

TEST_F(Cli, DescriptionAfterEqualsGoesIntoTheBody)
{
    const Ran created = run({"create", "gitea-main", "fresh", "--description=from=a script"});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    ASSERT_EQ(sent("POST").size(), 1u);
    EXPECT_NE(sent("POST")[0].body.find(R"("description":"from=a script")"), std::string::npos) << sent("POST")[0].body;
}

TEST_F(Cli, VersionNamesTheProgramAndItsVersion)
{
    const Ran version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "repodesk-cli " REPODESK_VERSION "\n");
    EXPECT_TRUE(version.err.isEmpty());
}

// help prints on standard output; a call without a subcommand prints the usage on standard
// error, as a mistake.
TEST_F(Cli, HelpGoesToStandardOutputAndABareCallsUsageToStandardError)
{
    const Ran help = run({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: repodesk-cli [--key-stdin]")) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty());
    for (const char* subcommand : {"accounts", "list", "create", "delete", "migrate", "completion", "help"}) {
        const Ran one = run({"help", subcommand});
        EXPECT_EQ(one.exitCode, 0);
        EXPECT_TRUE(one.out.startsWith(QString("usage: repodesk-cli ") + subcommand)) << one.out.toStdString();
    }
    const Ran unknown = run({"help", "rename"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.out.isEmpty());

    const Ran bare = run({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_TRUE(bare.out.isEmpty());
    EXPECT_TRUE(bare.err.contains("a subcommand is needed"));
    EXPECT_TRUE(bare.err.contains(help.out)) << bare.err.toStdString();
    EXPECT_TRUE(server.requests().empty());
}

struct FailureCase {
    const char* name;
    QStringList arguments;
    hostsim::FaultType fault; // on the listing of gitea-main, when not Status500
    int exitCode;
};

class CliFailure : public Cli, public ::testing::WithParamInterface<FailureCase> {};

// After a failure nothing is on standard output: a script that keeps it (list --json > file)
// finds an empty file, never "[]" or part of a listing.
TEST_P(CliFailure, WritesNothingToStandardOutput)
{
    const FailureCase& c = GetParam();
    if (c.fault != hostsim::FaultType::Status500)
        server.addFault({c.fault, "/user/repos"});
    const QString file = config.filePath("listing.json");
    {
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("[yesterday's listing]");
    }
    const Ran failed = run(c.arguments, {}, file);
    EXPECT_EQ(failed.exitCode, c.exitCode) << failed.err.toStdString();
    EXPECT_FALSE(failed.err.isEmpty());
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailure,
    ::testing::Values(
        FailureCase{"RefusedListing", {"list", "gitlab-wrong-token", "--json"}, hostsim::FaultType::Status500, 1},
        FailureCase{"ListingCutOff", {"list", "gitea-main", "--json"}, hostsim::FaultType::Cut, 1},
        FailureCase{"ListingCutOffAsTsv", {"list", "gitea-main", "--tsv"}, hostsim::FaultType::Cut, 1},
        FailureCase{"CreationRefused", {"create", "gitea-main", "taken"}, hostsim::FaultType::Status500, 1},
        FailureCase{"UnknownName", {"delete", "gitea-main", "nope", "--yes"}, hostsim::FaultType::Status500, 1},
        FailureCase{"UsageError", {"list"}, hostsim::FaultType::Status500, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, SubcommandHelpDescribesTheSubcommand)
{
    for (const char* subcommand : {"accounts", "list", "create", "delete", "migrate"}) {
        const Ran help = run({subcommand, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith(QString("usage: repodesk-cli ") + subcommand)) << help.out.toStdString();
    }
}

TEST_F(Cli, EncipheredFileTakesItsKeyFromStandardInput)
{
    QFile::remove(credentialsPath("noenc-urls-pats.txt"));
    writeCredentials("urls-pats.txt", true, "a key of mine");

    const Ran listed = run({"--key-stdin", "list", "gitea-main", "--tsv"}, "a key of mine\n");
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.split('\n', Qt::SkipEmptyParts).size(), 6);

    const Ran wrongKey = run({"--key-stdin", "accounts"}, "another key\n");
    EXPECT_EQ(wrongKey.exitCode, 2);
    EXPECT_TRUE(wrongKey.err.contains("the key does not fit")) << wrongKey.err.toStdString();
    const Ran noKey = run({"--key-stdin", "accounts"});
    EXPECT_EQ(noKey.exitCode, 2);
    // Without --key-stdin the key is asked on a terminal, which a test has not.
    const Ran noTerminal = run({"accounts"}, "a key of mine\n");
    EXPECT_EQ(noTerminal.exitCode, 2);
    EXPECT_TRUE(noTerminal.err.contains("--key-stdin")) << noTerminal.err.toStdString();
}

TEST_F(Cli, ARefusedOrCutListingIsExitCodeOne)
{
    const Ran refused = run({"list", "gitlab-wrong-token"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("listing refused: 401")) << refused.err.toStdString();

    server.addFault({hostsim::FaultType::Cut, "/user/repos"});
    const Ran cut = run({"list", "gitea-main"});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(cut.err.contains("listing failed: ")) << cut.err.toStdString();
}

// A script must not take a listing cut short by a full disk for the whole one.
TEST_F(Cli, AListingThatCannotBeWrittenIsExitCodeOne)
{
    for (const char* format : {"--json", "--tsv"}) {
        const Ran listed = run({"list", "gitea-main", format}, {}, QStringLiteral("/dev/full"));
        EXPECT_EQ(listed.exitCode, 1) << format;
        EXPECT_TRUE(listed.err.contains("the output could not be written: No space left on device"))
            << listed.err.toStdString();
    }
}

TEST_F(Cli, VerboseShowsTheTrafficWithTheTokenMasked)
{
    const Ran listed = run({"--verbose", "list", "gitea-main"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(listed.err.contains("GET ")) << listed.err.left(400).toStdString();
    EXPECT_FALSE(listed.err.contains("gitea-tea-token"));
    EXPECT_FALSE(listed.out.contains("gitea-tea-token"));
}

// ---------------------------------------------------------------- today's services

// The accounts as today's services hold them (servicesTodaySeed): organisations and others'
// repositories in the listings, gitlab's delayed deletion, slugs and paths.
class CliToday : public Cli {
protected:
    CliToday() : Cli(testing::servicesTodaySeed()) {}

    // Text with {today} and {id} (of lab's "proj") filled in.
    QString filled(QString text) const
    {
        return text.replace("{today}", QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate))
            .replace("{id}", QString::number(projectId));
    }
    QStringList filled(const QStringList& lines) const
    {
        QStringList out;
        for (const QString& line : lines)
            out << filled(line);
        return out;
    }
    std::string below(Kind kind, const QString& suffix) const
    {
        return QUrl(QString::fromStdString(server.baseUrl(kind))).path().toStdString() + filled(suffix).toStdString();
    }

    const long long projectId = server.repository(Kind::Gitlab, "lab", "proj")->id;
};

TEST_F(CliToday, ListNamesEachRowsOwnerAndFullName)
{
    const Ran listed = run({"list", "my-github", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList owned;
    for (const QJsonValue& row : QJsonDocument::fromJson(listed.out.toUtf8()).array()) {
        const QJsonObject object = row.toObject();
        owned << object["owner"].toString() + " " + object["full_name"].toString();
        EXPECT_TRUE(object["marked_for_deletion_on"].isNull());
    }
    EXPECT_EQ(owned, (QStringList{"octo octo/a", "octo octo/b", "octo octo/c", "octo octo/dup", "acme acme/dup",
                                  "friend friend/shared", "octo octo/taken"}));

    const Ran tsv = run({"list", "my-github", "--tsv"});
    const QStringList lines = tsv.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines[0], "name\tprivate\tempty\tclone_url\tdescription\towner");
    EXPECT_TRUE(lines.contains("shared\tno\tno\t" +
                               QString::fromStdString(server.cloneUrl(Kind::Github, "friend", "shared")) +
                               "\tfriend's, shared\tfriend"))
        << tsv.out.toStdString();
}

struct OwnerCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    QStringList out;  // standard output's lines; {today} stands for today's date
    const char* said; // on standard error
    Kind kind;
    std::vector<QString> sent; // the DELETE or POST requests' targets below the kind's base address
};

class CliOwners : public CliToday, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(CliOwners, ActOnTheNamedOwnersRepository)
{
    const OwnerCase& c = GetParam();
    const Ran ran = run(c.arguments);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err.toStdString();
    EXPECT_EQ(ran.out.split('\n', Qt::SkipEmptyParts), filled(c.out)) << ran.err.toStdString();
    EXPECT_TRUE(ran.err.contains(c.said)) << ran.err.toStdString();
    std::vector<std::string> targets;
    for (const hostsim::RecordedRequest& request : server.requests())
        if (request.method != "GET" && request.target.find("/git/") == std::string::npos)
            targets.push_back(request.target);
    std::vector<std::string> expected;
    for (const QString& suffix : c.sent)
        expected.push_back(below(c.kind, suffix));
    EXPECT_EQ(targets, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOwners,
    ::testing::Values(OwnerCase{"a_name_of_two_owners_is_refused",
                                {"delete", "my-github", "dup", "--yes"},
                                2,
                                {},
                                "\"dup\" names 2 repositories: octo/dup, acme/dup; give OWNER/NAME",
                                Kind::Github,
                                {}},
                      OwnerCase{"github_owner_and_name",
                                {"delete", "my-github", "acme/dup", "--yes"},
                                0,
                                {"deleted dup", "deleted 1 of 1"},
                                "",
                                Kind::Github,
                                {"/repos/acme/dup"}},
                      OwnerCase{"gitea_owner_and_name",
                                {"delete", "gitea-main", "tea/dup", "--yes"},
                                0,
                                {"deleted dup", "deleted 1 of 1"},
                                "",
                                Kind::Gitea,
                                {"/repos/tea/dup"}},
                      OwnerCase{
                          "a_collaborators_row_is_refused_by_the_service",
                          {"delete", "my-github", "shared", "--yes"},
                          1,
                          {"delete failed for shared: 403 Must have admin rights to Repository.", "deleted 0 of 1"},
                          "",
                          Kind::Github,
                          {"/repos/friend/shared"}},
                      OwnerCase{"gitlab_by_its_path",
                                {"delete", "gitlab-main", "lab/my-project", "--yes"},
                                0,
                                {"marked for deletion: My Project ({today})", "deleted 0 of 1, 1 marked for deletion"},
                                "",
                                Kind::Gitlab,
                                {"/projects/lab%2fmy-project"}},
                      OwnerCase{"bitbucket_by_its_slug",
                                {"delete", "bitbucket-team", "shop-backend", "--yes"},
                                0,
                                {"deleted Shop Backend", "deleted 1 of 1"},
                                "",
                                Kind::Bitbucket,
                                {"/team/shop-backend"}},
                      OwnerCase{"migrate_refuses_a_name_of_two_owners_too",
                                {"migrate", "gitea-main", "dup", "--to", "github-target"},
                                2,
                                {},
                                "\"dup\" names 2 repositories",
                                Kind::Github,
                                {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkedCase {
    const char* name;
    bool dotCom;
    QStringList arguments; // after the first deletion of "proj"; {id} stands for its number
    int exitCode;
    QStringList out;
    std::vector<QString> deletes; // below gitlab's base address
    bool gone;
};

class CliMarked : public CliToday, public ::testing::WithParamInterface<MarkedCase> {};

TEST_P(CliMarked, GitlabsDelayedDeletionIsReportedAsItIs)
{
    const MarkedCase& c = GetParam();
    server.setGitlabDotCom(c.dotCom);
    const Ran first = run({"delete", "gitlab-main", "proj", "--yes"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out.split('\n', Qt::SkipEmptyParts),
              filled({"marked for deletion: proj ({today})", "deleted 0 of 1, 1 marked for deletion"}));
    const Ran listed = run({"list", "gitlab-main", "--json"});
    bool seen = false;
    for (const QJsonValue& row : QJsonDocument::fromJson(listed.out.toUtf8()).array())
        if (row.toObject()["name"] == filled("proj-deletion_scheduled-{id}")) {
            EXPECT_EQ(row.toObject()["marked_for_deletion_on"].toString(), filled("{today}"));
            seen = true;
        }
    EXPECT_TRUE(seen) << listed.out.toStdString();
    server.clearRequests();

    QStringList arguments;
    for (const QString& argument : c.arguments)
        arguments << filled(argument);
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err.toStdString();
    EXPECT_EQ(ran.out.split('\n', Qt::SkipEmptyParts), filled(c.out)) << ran.err.toStdString();
    std::vector<std::string> deletes;
    for (const hostsim::RecordedRequest& request : sent("DELETE"))
        deletes.push_back(request.target);
    std::vector<std::string> expected;
    for (const QString& suffix : c.deletes)
        expected.push_back(below(Kind::Gitlab, suffix));
    EXPECT_EQ(deletes, expected);
    EXPECT_EQ(server.repository(Kind::Gitlab, "lab", filled("proj-deletion_scheduled-{id}").toStdString()).has_value(),
              !c.gone);
}

const QString kPermanently = "/projects/lab%2fproj-deletion_scheduled-{id}?permanently_remove=true&full_path="
                             "lab%2Fproj-deletion_scheduled-{id}";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliMarked,
    ::testing::Values(
        MarkedCase{"again_sends_nothing",
                   false,
                   {"delete", "gitlab-main", "proj", "--yes"},
                   0,
                   {"already marked for deletion: proj-deletion_scheduled-{id}", "deleted 0 of 1"},
                   {},
                   false},
        MarkedCase{"permanently_by_its_old_name",
                   false,
                   {"delete", "gitlab-main", "proj", "--yes", "--permanently"},
                   0,
                   {"deleted proj-deletion_scheduled-{id}", "deleted 1 of 1"},
                   {kPermanently},
                   true},
        MarkedCase{"permanently_by_its_current_path",
                   false,
                   {"delete", "gitlab-main", "lab/proj-deletion_scheduled-{id}", "--yes", "--permanently"},
                   0,
                   {"deleted proj-deletion_scheduled-{id}", "deleted 1 of 1"},
                   {kPermanently},
                   true},
        MarkedCase{"permanently_is_refused_on_gitlab_com",
                   true,
                   {"delete", "gitlab-main", "proj", "--yes", "--permanently"},
                   1,
                   {"delete failed for proj-deletion_scheduled-{id}: 400 Immediate deletion is not available on "
                    "GitLab.com",
                    "deleted 0 of 1"},
                   {kPermanently},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

struct TodaysMigrateCase {
    const char* name;
    QStringList arguments;
    QStringList out;
    Kind targetKind;
    std::string targetOwner;
    std::string made;
    std::string authUser; // gitea's auth_username; empty: not a gitea migration
    std::string repoName; // gitea's repo_name
};

class CliTodaysMigrate : public CliToday, public ::testing::WithParamInterface<TodaysMigrateCase> {};

TEST_P(CliTodaysMigrate, CopiesUnderANameTheTargetTakes)
{
    const TodaysMigrateCase& c = GetParam();
    const Ran migrated = run(c.arguments);
    EXPECT_EQ(migrated.exitCode, 0) << migrated.err.toStdString();
    EXPECT_EQ(migrated.out.split('\n', Qt::SkipEmptyParts), c.out) << migrated.err.toStdString();
    EXPECT_TRUE(server.repository(c.targetKind, c.targetOwner, c.made).has_value()) << c.made;
    if (!c.authUser.empty()) {
        const auto body = nlohmann::json::parse(sent("POST").back().body);
        EXPECT_EQ(body["auth_username"], c.authUser);
        EXPECT_EQ(body["repo_name"], c.repoName);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliTodaysMigrate,
    ::testing::Values(TodaysMigrateCase{"bitbucket_slug_to_gitea",
                                        {"migrate", "bitbucket-team", "Shop Backend", "--to", "gitea-target"},
                                        {"migrated Shop Backend as shop-backend", "migrated 1 of 1"},
                                        Kind::Gitea,
                                        "tgt",
                                        "shop-backend",
                                        "x-bitbucket-api-token-auth",
                                        "shop-backend"},
                      TodaysMigrateCase{"gitlab_path_to_gitea_prefixed",
                                        {"migrate", "gitlab-main", "My Project", "--to", "gitea-target", "--prefix"},
                                        {"migrated My Project as gitlab-my-project", "migrated 1 of 1"},
                                        Kind::Gitea,
                                        "tgt",
                                        "gitlab-my-project",
                                        "lab",
                                        "gitlab-my-project"},
                      TodaysMigrateCase{"a_pull_requests_source_to_github_with_git",
                                        {"migrate", "gitea-main", "tea/a", "--to", "github-target"},
                                        {"migrated a", "migrated 1 of 1"},
                                        Kind::Github,
                                        "hub",
                                        "a",
                                        "",
                                        ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct TodaysCreateCase {
    const char* name;
    QStringList arguments;
    std::string body;
    bool isPrivate;
};

class CliVisibility : public CliToday, public ::testing::WithParamInterface<TodaysCreateCase> {};

TEST_P(CliVisibility, GitlabCreatesWhatItIsAskedFor)
{
    const TodaysCreateCase& c = GetParam();
    ASSERT_EQ(run(c.arguments).exitCode, 0);
    ASSERT_EQ(sent("POST").size(), 1u);
    EXPECT_EQ(sent("POST")[0].body, c.body);
    EXPECT_EQ(server.repository(Kind::Gitlab, "lab", "seen")->isPrivate, c.isPrivate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliVisibility,
    ::testing::Values(TodaysCreateCase{"private",
                                       {"create", "gitlab-main", "seen", "--description", "x"},
                                       R"({"private":true,"description":"x","name":"seen","visibility":"private"})",
                                       true},
                      TodaysCreateCase{"public",
                                       {"create", "gitlab-main", "seen", "--description", "x", "--public"},
                                       R"({"private":false,"description":"x","name":"seen","visibility":"public"})",
                                       false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace repodesk
