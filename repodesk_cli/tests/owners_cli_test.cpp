// repodesk-cli with organisations, groups and workspaces, run as a program against hostsim
// over HTTPS: owners, --owner, --to-owner, migrate --all and --skip-existing.
#include "credentials/credentials_file.h"
#include "repodesk/engine/testing/hosted_seed.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace repodesk {
namespace {

using hostsim::Kind;
using testing::kRecords;
using testing::ownersSeed;

// The result of one finished program run. Both streams are decoded as UTF-8, and the tests compare
// them separately because refusals must leave out empty.
struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

// GoogleTest builds a new fixture for each test, so each one has its own server and config
// directory. Repositories created and requests recorded in one test are not seen by the next,
// which is what lets tests compare whole request lists.
class CliOwnerKinds : public ::testing::Test {
protected:
    CliOwnerKinds() : server(ownersSeed(), testing::tlsOptions())
    {
        server.start();
        // The temporary directory starts empty, so the subdirectory has to exist before the
        // credentials file is written into it.
        QDir(config.path()).mkpath("repodesk");
        QStringList lines;
        // Each record becomes five consecutive lines: free text, label, base URL, id and token.
        // The label is what the tests pass as the account argument, such as "gitlab-main".
        for (const testing::Record& r : kRecords) {
            // For Bitbucket the id line carries two values joined by a comma, the workspace and
            // then the user. The other kinds have just the owner there.
            const std::string id = r.kind == Kind::Bitbucket ? r.owner + "," + testing::kBitbucketUser : r.owner;
            lines << "free text" << r.label << QString::fromStdString(server.baseUrl(r.kind))
                  << QString::fromStdString(id) << QString::fromStdString(r.token);
        }
        credentials::writeLinesAtomically(config.filePath("repodesk/noenc-urls-pats.txt"), lines);
    }

    // Blocks until the program ends, so the server has to answer without help from the calling
    // thread. It can be called several times in a test; later runs see what earlier ones changed
    // on the server.
    Ran run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the program at the credentials file written by the constructor instead of the one
        // belonging to whoever runs the tests.
        environment.insert("XDG_CONFIG_HOME", config.path());
        // The server speaks HTTPS with a test certificate, so the program has to be told which CA
        // file to verify it against.
        environment.insert("CURL_CA_BUNDLE", QString::fromStdString(server.caFile()));
        // An inherited value could switch Qt log messages on or off and so change the error output
        // that tests inspect.
        environment.remove("QT_LOGGING_RULES");
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(REPODESK_CLI), arguments);
        // Gives the program end of file on its standard input, so a read there returns instead of
        // waiting for the timeout.
        process.closeWriteChannel();
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a
        // timeout the test is marked failed but still goes on, and the exit code below means
        // nothing.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // Builds the target a request should have: the path of that host's base URL followed by the
    // suffix, without scheme, host or port. With a base path of "/x", the suffix
    // "/orgs/acme/repos" gives "/x/orgs/acme/repos".
    std::string below(Kind kind, const std::string& suffix) const
    {
        return QUrl(QString::fromStdString(server.baseUrl(kind))).path().toStdString() + suffix;
    }
    // Covers all the simulated hosts together, since the filter is by method and not by kind.
    std::vector<std::string> targets(const std::string& method) const
    {
        std::vector<std::string> sent;
        for (const hostsim::RecordedRequest& request : server.requests(method))
            sent.push_back(request.target);
        return sent;
    }

    QTemporaryDir config;
    hostsim::Server server;
};

// The name becomes the suffix of the generated test's name, so it must be unique and free of
// spaces and punctuation.
struct OwnersCase {
    const char* name;
    const char* label;
    QStringList lines;
};

class CliOwnersList : public CliOwnerKinds, public ::testing::WithParamInterface<OwnersCase> {};

TEST_P(CliOwnersList, PrintsTheAccountThenEachOwnerWithItsKindAndFullPath)
{
    const Ran listed = run({"owners", GetParam().label});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList lines;
    // Runs of whitespace shrink to one space, so column padding may change without breaking the
    // test, while the order of lines and columns may not.
    for (const QString& line : listed.out.split('\n', Qt::SkipEmptyParts))
        lines << line.simplified();
    EXPECT_EQ(lines, GetParam().lines);
}

// The GitLab case is the one where name and full path differ: the subgroup prints as "tools" but
// its path is "studio/tools". For Bitbucket the account's own line is a workspace, not a user.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CliOwnersList,
    ::testing::Values(OwnersCase{"github", "my-github", {"octo user octo", "acme organization acme"}},
                      OwnersCase{
                          "gitlab", "gitlab-main", {"lab user lab", "studio group studio", "tools group studio/tools"}},
                      OwnersCase{"gitea", "gitea-main", {"tea user tea", "acme organization acme"}},
                      OwnersCase{"bitbucket", "bitbucket-team", {"team workspace team", "clients workspace clients"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliOwnerKinds, OwnersAsJsonAreObjectsOfNameKindAndFullPath)
{
    const Ran listed = run({"owners", "gitlab-main", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonArray owners = QJsonDocument::fromJson(listed.out.toUtf8()).array();
    // Output that is not valid JSON parses to an empty array and stops here, before the third
    // element is read.
    ASSERT_EQ(owners.size(), 3);
    const QJsonObject tools = owners[2].toObject();
    EXPECT_EQ(tools["name"].toString(), "tools");
    EXPECT_EQ(tools["kind"].toString(), "group");
    EXPECT_EQ(tools["full_path"].toString(), "studio/tools");
    // Fails if a fourth key is ever added to the objects.
    EXPECT_EQ(tools.size(), 3);
}

TEST_F(CliOwnerKinds, ListOfAGroupHoldsItsSubgroupsProjects)
{
    const Ran listed = run({"list", "gitlab-main", "--owner", "studio", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList names;
    for (const QJsonValue& row : QJsonDocument::fromJson(listed.out.toUtf8()).array())
        names << row.toObject()["full_name"].toString();
    EXPECT_EQ(names, (QStringList{"studio/docs", "studio/site", "studio/tools/tool1"}));
    const std::vector<std::string> gets = targets("GET");
    ASSERT_EQ(gets.size(), 2u);
    // The first request looks up the groups to find "studio"; the second lists that group's
    // projects, subgroups included, which is how "studio/tools/tool1" gets into the result.
    EXPECT_EQ(gets[0], below(Kind::Gitlab, "/groups?min_access_level=10&per_page=100"));
    EXPECT_NE(gets[1].find("/projects?include_subgroups=true&per_page=100&page=1"), std::string::npos) << gets[1];
}

TEST_F(CliOwnerKinds, CreateAndDeleteInAnOwner)
{
    const Ran created = run({"create", "gitea-main", "made", "--owner", "acme"});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    // Compares the complete list of POSTs, so it has to come before the next create sends another.
    EXPECT_EQ(targets("POST"), std::vector<std::string>{below(Kind::Gitea, "/orgs/acme/repos")});
    EXPECT_TRUE(server.repository(Kind::Gitea, "acme", "made").has_value());

    const Ran inWorkspace = run({"create", "bitbucket-team", "made", "--owner", "clients"});
    ASSERT_EQ(inWorkspace.exitCode, 0) << inWorkspace.err.toStdString();
    EXPECT_TRUE(server.repository(Kind::Bitbucket, "clients", "made").has_value());

    // Standard input is closed, so no question could be answered; --yes gives the consent up
    // front.
    const Ran deleted = run({"delete", "gitea-main", "made", "--owner", "acme", "--yes"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_FALSE(server.repository(Kind::Gitea, "acme", "made").has_value());
}

TEST_F(CliOwnerKinds, MigrateAllSkipsWhatTheTargetsOwnerHolds)
{
    // "studio" holds docs, site and tools/tool1, and "tgt-org" already has docs. That one is
    // skipped and left out of the total, hence "2 of 2" and not "2 of 3". The project from the
    // subgroup lands directly in "tgt-org" as "tool1".
    const Ran migrated = run({"migrate", "gitlab-main", "--owner", "studio", "--all", "--to", "gitea-target",
                              "--to-owner", "tgt-org", "--skip-existing"});
    EXPECT_EQ(migrated.exitCode, 0) << migrated.err.toStdString();
    EXPECT_EQ(migrated.out.split('\n', Qt::SkipEmptyParts),
              (QStringList{"already on target: docs", "migrated site", "migrated tool1", "migrated 2 of 2"}))
        << migrated.err.toStdString();
    const std::vector<hostsim::RecordedRequest> posts = server.requests("POST");
    ASSERT_EQ(posts.size(), 2u);
    // The match includes the space after the colon, so it depends on how the program formats its
    // JSON as well as on the value.
    for (const hostsim::RecordedRequest& post : posts)
        EXPECT_NE(post.body.find(R"("repo_owner": "tgt-org")"), std::string::npos) << post.body;
    EXPECT_TRUE(server.repository(Kind::Gitea, "tgt-org", "site").has_value());
    EXPECT_TRUE(server.repository(Kind::Gitea, "tgt-org", "tool1").has_value());
}

TEST_F(CliOwnerKinds, SkipExistingLooksAtTheTargetsOwnNamesOnly)
{
    // tgt's own listing holds tgt-org's "docs" too, which is not tgt's own; with --prefix the
    // copy of "proj" is "gitlab-proj", which tgt holds.
    const Ran migrated =
        run({"migrate", "gitlab-main", "--owner", "studio", "docs", "--to", "gitea-target", "--skip-existing"});
    EXPECT_EQ(migrated.exitCode, 0) << migrated.err.toStdString();
    EXPECT_EQ(migrated.out.split('\n', Qt::SkipEmptyParts), (QStringList{"migrated docs", "migrated 1 of 1"}));
    EXPECT_TRUE(server.repository(Kind::Gitea, "tgt", "docs").has_value());

    // The existence check uses the prefixed name, but the message prints the source name "proj".
    // Having nothing left to migrate still counts as success.
    const Ran prefixed = run({"migrate", "gitlab-main", "proj", "--to", "gitea-target", "--skip-existing", "--prefix"});
    EXPECT_EQ(prefixed.exitCode, 0) << prefixed.err.toStdString();
    // value(0) yields an empty string when nothing was printed, so the comparison fails cleanly
    // where indexing would go out of range.
    EXPECT_EQ(prefixed.out.split('\n', Qt::SkipEmptyParts).value(0), "already on target: proj");
}

// The text in said is a fragment to be found within the error output, not the complete message.
struct RefusalCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* said;
};

class CliOwnerRefusals : public CliOwnerKinds, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliOwnerRefusals, EndWithTheirCodeAndSayWhy)
{
    const Ran ran = run(GetParam().arguments);
    EXPECT_EQ(ran.exitCode, GetParam().exitCode);
    EXPECT_TRUE(ran.err.contains(GetParam().said)) << ran.err.toStdString();
    EXPECT_TRUE(ran.out.isEmpty()) << ran.out.toStdString();
    // A refusal has to come before anything is created, so no POST may have reached any of the
    // hosts.
    EXPECT_TRUE(server.requests("POST").empty());
}

// Code 2 goes with options that contradict each other or the command; code 1 goes with an owner
// that cannot be found or a host that refuses the token. In UnknownTargetOwner, "acme" is an owner
// on other accounts here but not on "gitea-target", so owners are looked up per account.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CliOwnerRefusals,
    ::testing::Values(
        RefusalCase{"UnknownOwner", {"list", "gitlab-main", "--owner", "nobody"}, 1, "has no single owner \"nobody\""},
        RefusalCase{"UnknownTargetOwner",
                    {"migrate", "gitlab-main", "a", "--to", "gitea-target", "--to-owner", "acme"},
                    1,
                    "has no single owner \"acme\""},
        RefusalCase{"AllWithNames", {"migrate", "gitlab-main", "a", "--all", "--to", "gitea-target"}, 2, "no names"},
        RefusalCase{"ToOwnerOutsideMigrate", {"list", "gitlab-main", "--to-owner", "x"}, 2, "options of migrate"},
        RefusalCase{"OwnerOfOwners", {"owners", "gitlab-main", "--owner", "x"}, 2, "--owner is an option"},
        RefusalCase{"RefusedOwners", {"owners", "gitlab-wrong-token"}, 1, "owners refused: 401"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace repodesk
