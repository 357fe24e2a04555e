// repodesk-cli run as a program against hostsim over HTTPS: the requests it sends are
// those the window sends for the same operation, its output parses, its exit codes.
#include "credentials/credentials_file.h"
#include "credentials/tcodec.h"
#include "repodesk/window/testing/operations_fixture.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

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
    Cli() : server(testing::operationsSeed(), testing::tlsOptions())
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

    // outputFile: standard output goes there rather than into Ran::out.
    Ran run(const QStringList& arguments, const QByteArray& input = QByteArray(), const QString& outputFile = {})
    {
        QProcess process;
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("CURL_CA_BUNDLE", QString::fromStdString(server.caFile()));
        environment.remove("QT_LOGGING_RULES");
        process.setProcessEnvironment(environment);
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
    const std::vector<hostsim::RecordedRequest> cliGets = sent("GET");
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
    const std::vector<hostsim::RecordedRequest> windowGets = sent("GET");
    ASSERT_EQ(cliGets.size(), windowGets.size());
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
            EXPECT_EQ(lines[1].split('\t').size(), 5);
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
};

class CliDelete : public Cli, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(CliDelete, DeletesTheNamedRepositoriesWithYes)
{
    const DeleteCase& c = GetParam();
    const Ran deleted = run(QStringList{"delete", c.account} + c.names + QStringList{"--yes"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    const QStringList lines = deleted.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), c.names.size() + 1);
    EXPECT_EQ(lines.last(), QString("deleted %1 of %1").arg(c.names.size()));
    const std::vector<hostsim::RecordedRequest> deletes = sent("DELETE");
    ASSERT_EQ(deletes.size(), std::size_t(c.names.size()));
    EXPECT_EQ(deletes[0].target,
              QUrl(QString::fromStdString(server.baseUrl(c.kind))).path().toStdString() + c.firstTarget);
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
                   {"my-project"}},
        DeleteCase{"gitea", "gitea-main", Kind::Gitea, "tea", {"a", "b"}, "/repos/tea/a", {"a", "b"}},
        DeleteCase{"github", "my-github", Kind::Github, "octo", {"c"}, "/repos/octo/c", {"c"}},
        DeleteCase{"bitbucket", "bitbucket-team", Kind::Bitbucket, "team", {"MyRepo"}, "/team/MyRepo", {"myrepo"}}),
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
        hostsim::Fault late{hostsim::FaultType::Delay, "/projects/lab%2f"};
        late.after = 7;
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
        for (int waited = 0; sent("DELETE").size() < 8 && waited < 30000; waited += 10)
            QThread::msleep(10);
        ASSERT_EQ(sent("DELETE").size(), 8u);
        process.kill();
        ASSERT_TRUE(process.waitForFinished(30000));

        QByteArray output = process.readAllStandardOutput();
        if (toFile) {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            output = written.readAll();
        }
        QStringList expected;
        for (int i = 0; i < 7; ++i)
            expected << "deleted " + names[i];
        EXPECT_EQ(QString::fromUtf8(output).toStdString(), (expected.join('\n') + '\n').toStdString());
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
    ::testing::Values(UsageCase{"NoSubcommand", {}, {}, 2, "a subcommand is needed"},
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
                      UsageCase{"Help", {"list", "--help"}, {}, 0, ""}),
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

} // namespace
} // namespace repodesk
