// The window on accounts as today's services hold them: listings with the repositories of
// organisations and of others, gitlab's delayed deletion, copies that github takes whole,
// bitbucket as a source, the visibility asked for, paths and slugs where the services want
// them, and no header of one service's request on another's. Each table asserts the recorded
// requests and what the window says.
#include "common/output_view/output_view.h"
#include "hostsim/git_store.h"
#include "hostsim/process.h"
#include "repodesk/window/testing/operations_fixture.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFont>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <sstream>

namespace repodesk {
namespace {

using hostsim::Kind;
using testing::Operations;

QString today()
{
    return QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
}

class Today : public Operations {
public:
    // For the cases' own steps.
    using Operations::form;
    using Operations::listAndCheck;
    using Operations::server;

protected:
    Today() : Operations(testing::servicesTodaySeed()) {}

    // The table's row of that name and owner; -1 when there is none.
    int rowOf(const QString& name, const QString& owner) const
    {
        for (int row = 0; row < testing::tableRows(*form); ++row)
            if (testing::cellText(*form, row, 1) == name && testing::cellText(*form, row, 4) == owner)
                return row;
        return -1;
    }
    void list(const QString& label)
    {
        select(label);
        form->ListClick();
        testing::waitForRun(*form);
    }
    // Lists the account and checks the row of that name and owner.
    void listAndCheckRow(const QString& label, const QString& name, const QString& owner)
    {
        list(label);
        const int row = rowOf(name, owner);
        ASSERT_GE(row, 0) << name.toStdString() << " of " << owner.toStdString();
        testing::tableModel(*form).setChecked(row, true);
        server.clearRequests();
    }
    void deleteChecked()
    {
        form->DeleteClick();
        testing::waitForRun(*form);
    }
    void migrateChecked(const QString& targetLabel)
    {
        chooseTarget(targetLabel);
        form->MigrateClick();
        testing::waitForRun(*form);
    }
    // "METHOD target" of the requests sent, below the kind's base address where they are.
    QStringList requestLines(Kind kind, const std::function<bool(const hostsim::RecordedRequest&)>& keep) const
    {
        const std::string base = target(kind, "");
        QStringList lines;
        for (const hostsim::RecordedRequest& request : server.requests())
            if (keep(request)) {
                const std::string& t = request.target;
                lines << QString::fromStdString(request.method + " " +
                                                (t.rfind(base, 0) == 0 ? t.substr(base.size()) : t));
            }
        return lines;
    }
    std::vector<std::string> refsOf(Kind kind, const std::string& owner, const std::string& path)
    {
        const hostsim::ProcessResult refs = hostsim::runProcess(
            {"git", "--git-dir=" + server.gitDirectory(kind, owner, path), "for-each-ref", "--format=%(refname)"}, {},
            hostsim::hermeticGitEnvironment());
        std::vector<std::string> names;
        std::istringstream lines(refs.out);
        for (std::string line; std::getline(lines, line);)
            names.push_back(line);
        return names;
    }
    QString withToday(QString text, long long id = 0) const
    {
        return text.replace("{today}", today()).replace("{id}", QString::number(id));
    }
};

// ---------------------------------------------------------------- 1. every row acts on its own owner

struct OwnerCase {
    const char* title;
    QString label;
    Kind kind;
    QString name;
    QString owner;            // the checked row's, as the owner column shows it
    bool foreign;             // not the account's own: Memo1's details name the owner
    std::string deleteTarget; // below the kind's base address
    QStringList memo2;        // after the "path : ..." line; {today} stands for today's date
    std::string path;         // where the repository was, looked up on owner afterwards
    bool gone;
    std::string keptOwner; // the other owner's repository of the same name stays ("" for none)
};

const OwnerCase kOwnerCases[] = {
    {"github_organisations_row",
     "my-github",
     Kind::Github,
     "dup",
     "acme",
     true,
     "/repos/acme/dup",
     {"delete cycle finished for dup", "deleted 1 of 1"},
     "dup",
     true,
     "octo"},
    {"github_own_row_beside_it",
     "my-github",
     Kind::Github,
     "dup",
     "octo",
     false,
     "/repos/octo/dup",
     {"delete cycle finished for dup", "deleted 1 of 1"},
     "dup",
     true,
     "acme"},
    {"gitea_organisations_row",
     "gitea-main",
     Kind::Gitea,
     "dup",
     "acme",
     true,
     "/repos/acme/dup",
     {"delete cycle finished for dup", "deleted 1 of 1"},
     "dup",
     true,
     "tea"},
    {"github_collaborators_row_is_refused",
     "my-github",
     Kind::Github,
     "shared",
     "friend",
     true,
     "/repos/friend/shared",
     {"delete refused for shared: 403 Must have admin rights to Repository.", "delete cycle finished for shared",
      "deleted 0 of 1"},
     "shared",
     false,
     ""},
    {"gitlab_namespace",
     "gitlab-main",
     Kind::Gitlab,
     "b",
     "lab",
     false,
     "/projects/lab%2fb",
     {"marked for deletion: b ({today})", "delete cycle finished for b", "deleted 0 of 1, 1 marked for deletion"},
     "b",
     true,
     ""},
    {"bitbucket_workspace",
     "bitbucket-team",
     Kind::Bitbucket,
     "b",
     "team",
     false,
     "/team/b",
     {"delete cycle finished for b", "deleted 1 of 1"},
     "b",
     true,
     ""},
};

class OwnRows : public Today, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(OwnRows, DeleteBuildsTheAddressFromTheRowsOwner)
{
    const OwnerCase& c = GetParam();
    listAndCheckRow(c.label, c.name, c.owner);
    EXPECT_EQ(memo("Memo1").contains("owner: " + c.owner), c.foreign);
    deleteChecked();

    const auto deletes = sent("DELETE");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].target, target(c.kind, c.deleteTarget));
    EXPECT_TRUE(deletes[0].body.empty());
    QStringList memo2;
    for (const QString& line : c.memo2)
        memo2 << withToday(line);
    EXPECT_EQ(memo("Memo2").mid(2), memo2);
    EXPECT_EQ(exists(c.kind, c.owner.toStdString(), c.path), !c.gone);
    if (!c.keptOwner.empty()) {
        EXPECT_TRUE(exists(c.kind, c.keptOwner, c.path));
        EXPECT_GE(rowOf(c.name, QString::fromStdString(c.keptOwner)), 0); // listed again, still there
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnRows, ::testing::ValuesIn(kOwnerCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---------------------------------------------------------------- 2. gitlab's delayed deletion

struct MarkCase {
    const char* title;
    // Faults, or a first deletion; id: the project's number.
    std::function<void(Today&, long long id)> arrange;
    QString checked;      // the row checked for the deletion; {id} stands for the number
    QStringList requests; // of the deletion, the relisting's left out
    QStringList memo2;    // after the "path : ..." line
    QString listedAs;     // the row after the relisting; empty: gone
};

const MarkCase kMarkCases[] = {
    {"the_first_deletion_marks",
     [](Today&, long long) {},
     "proj",
     {"DELETE /projects/lab%2fproj", "GET /projects/{id}"},
     {"marked for deletion: proj ({today})", "delete cycle finished for proj", "deleted 0 of 1, 1 marked for deletion"},
     "proj-deletion_scheduled-{id}"},
    {"a_marked_row_sends_nothing",
     [](Today& t, long long) {
         t.listAndCheck("gitlab-main", {"proj"});
         t.form->DeleteClick();
         testing::waitForRun(*t.form);
     },
     "proj-deletion_scheduled-{id}",
     {},
     {"already marked for deletion: proj-deletion_scheduled-{id}", "deleted 0 of 1"},
     "proj-deletion_scheduled-{id}"},
    {"an_answer_that_says_so_is_taken_at_its_word",
     [](Today& t, long long) {
         hostsim::Fault marked{hostsim::FaultType::Answer, "/projects/lab%2fproj"};
         marked.status = 202;
         marked.body = R"({"message":"202 Accepted","marked_for_deletion_on":"2026-01-31"})";
         t.server.addFault(marked);
     },
     "proj",
     {"DELETE /projects/lab%2fproj"},
     {"marked for deletion: proj (2026-01-31)", "delete cycle finished for proj",
      "deleted 0 of 1, 1 marked for deletion"},
     "proj"},
    {"a_project_no_longer_found_was_deleted",
     [](Today& t, long long id) {
         hostsim::Fault gone{hostsim::FaultType::Answer, "/projects/" + std::to_string(id)};
         gone.status = 404;
         gone.body = R"({"message":"404 Project Not Found"})";
         t.server.addFault(gone);
     },
     "proj",
     {"DELETE /projects/lab%2fproj", "GET /projects/{id}"},
     {"delete cycle finished for proj", "deleted 1 of 1"},
     "proj-deletion_scheduled-{id}"},
};

class DelayedDeletion : public Today, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(DelayedDeletion, IsReportedAsItIs)
{
    const MarkCase& c = GetParam();
    const long long id = server.repository(Kind::Gitlab, "lab", "proj")->id;
    c.arrange(*this, id);
    control<common::OutputView>("Memo2")->setLines({"Memo2"});
    listAndCheck("gitlab-main", {withToday(c.checked, id)});
    deleteChecked();

    QStringList requests;
    for (const QString& line : c.requests)
        requests << withToday(line, id);
    EXPECT_EQ(
        requestLines(Kind::Gitlab,
                     [](const hostsim::RecordedRequest& r) { return r.target.find("/users/") == std::string::npos; }),
        requests);
    QStringList memo2;
    for (const QString& line : c.memo2)
        memo2 << withToday(line, id);
    EXPECT_EQ(memo("Memo2").mid(2), memo2);

    const int row = rowOf(withToday(c.listedAs, id), "lab");
    ASSERT_GE(row, 0) << tableNames().join(", ").toStdString();
    const bool marked = c.listedAs.contains("deletion_scheduled");
    EXPECT_EQ(testing::tableModel(*form).index(row, 1).data(Qt::FontRole).value<QFont>().strikeOut(), marked);
    EXPECT_EQ(memo("Memo1").contains("marked for deletion: " + today()), marked);
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayedDeletion, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---------------------------------------------------------------- 3. copies to github arrive whole

struct WholeCopyCase {
    const char* title;
    QString label;
    Kind kind;
    std::string owner;
    const char* hiddenRef; // the source's, which github would refuse
    std::string copy;      // the copy's name on github
};

const WholeCopyCase kWholeCopyCases[] = {
    {"from_github", "my-github", Kind::Github, "octo", "refs/pull/1/head", "github-a"},
    {"from_gitea", "gitea-main", Kind::Gitea, "tea", "refs/pull/1/head", "gitea-a"},
    {"from_gitlab", "gitlab-main", Kind::Gitlab, "lab", "refs/merge-requests/1/head", "gitlab-a"},
};

class WholeCopies : public Today, public ::testing::WithParamInterface<WholeCopyCase> {};

TEST_P(WholeCopies, PushTheBranchesAndTagsOnly)
{
    const WholeCopyCase& c = GetParam();
    const std::vector<std::string> sourceRefs = refsOf(c.kind, c.owner, "a");
    ASSERT_NE(std::find(sourceRefs.begin(), sourceRefs.end(), c.hiddenRef), sourceRefs.end());
    listAndCheckRow(c.label, "a", QString::fromStdString(c.owner));
    migrateChecked("github-target");

    const auto toGithub = [](const hostsim::RecordedRequest& r) {
        return r.method != "GET" &&
               (r.target.rfind("/github/", 0) == 0 || r.target.find("/git/github/hub/") != std::string::npos);
    };
    EXPECT_EQ(requestLines(Kind::Github, toGithub),
              (QStringList{"POST /user/repos", QString::fromStdString("PUT /repos/hub/" + c.copy + "/import"),
                           QString::fromStdString("POST /git/github/hub/" + c.copy + ".git/git-receive-pack")}));
    const QString clone = QString::fromStdString(server.cloneUrl(c.kind, c.owner, "a"));
    const QString targetClone = QString::fromStdString(server.cloneUrl(Kind::Github, "hub", c.copy));
    EXPECT_EQ(memo("Memo2").mid(2),
              (QStringList{"git copy started: " + clone + " to " + targetClone, "git copy finished with exit code 0",
                           "migrate cycle finished for " + clone, "migrated 1 of 1"}));
    EXPECT_EQ(refsOf(Kind::Github, "hub", c.copy), (std::vector<std::string>{"refs/heads/main", "refs/tags/v1.0"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, WholeCopies, ::testing::ValuesIn(kWholeCopyCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---------------------------------------------------------------- 4. bitbucket as a migration source

struct BitbucketSourceCase {
    const char* title;
    QString targetLabel;
};

const BitbucketSourceCase kBitbucketSourceCases[] = {
    {"to_gitea", "gitea-target"},
    {"to_github_with_git", "github-target"},
};

class BitbucketSource : public Today, public ::testing::WithParamInterface<BitbucketSourceCase> {};

// bitbucket gives clone addresses with the user's name before the host; git takes its API
// token only with the fixed user name, and the address goes without its user part.
TEST_P(BitbucketSource, CopiesWithTheTokensGitUserName)
{
    const BitbucketSourceCase& c = GetParam();
    const std::string root = server.rootUrl();
    hostsim::Fault named{hostsim::FaultType::Rewrite, "/team/?pagelen"};
    named.find = root + "/git/bitbucket/";
    named.body = "https://dev@" + root.substr(std::string("https://").size()) + "/git/bitbucket/";
    server.addFault(named);
    listAndCheckRow("bitbucket-team", "a", "team");
    const QString shownClone = testing::cellText(*form, rowOf("a", "team"), 2);
    ASSERT_TRUE(shownClone.startsWith("https://dev@")) << shownClone.toStdString();
    migrateChecked(c.targetLabel);

    const std::string clone = server.cloneUrl(Kind::Bitbucket, "team", "a");
    const QString expectedUser = QByteArray("x-bitbucket-api-token-auth:bb-team-token").toBase64();
    bool named_ = false;
    for (const hostsim::RecordedRequest& request : server.requests()) {
        if (c.targetLabel == "gitea-target" && request.target.find("/repos/migrate") != std::string::npos) {
            const auto body = nlohmann::json::parse(request.body);
            EXPECT_EQ(body["auth_username"], "x-bitbucket-api-token-auth");
            EXPECT_EQ(body["clone_addr"], clone);
            named_ = true;
        }
        if (request.target.find("/git/bitbucket/team/a.git") != std::string::npos) {
            EXPECT_EQ(request.header("Authorization"), "Basic " + expectedUser.toStdString());
            named_ = true;
        }
    }
    EXPECT_TRUE(named_);
    EXPECT_EQ(memo("Memo2").last(), "migrated 1 of 1") << memo("Memo2").join('\n').toStdString();
    const bool github = c.targetLabel.contains("github");
    EXPECT_TRUE(exists(github ? Kind::Github : Kind::Gitea, github ? "hub" : "tgt", "bitbucket-a"));
}

INSTANTIATE_TEST_SUITE_P(Targets, BitbucketSource, ::testing::ValuesIn(kBitbucketSourceCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---------------------------------------------------------------- 5. the visibility asked for

struct VisibilityCase {
    const char* title;
    QString label;
    bool isPrivate;
    Kind kind;
    std::string owner;
    std::string body;
    std::string createdPath;
};

const VisibilityCase kVisibilityCases[] = {
    {"gitlab_private", "gitlab-main", true, Kind::Gitlab, "lab",
     R"({"private":true,"description":"x","name":"seen","visibility":"private"})", "seen"},
    {"gitlab_public", "gitlab-main", false, Kind::Gitlab, "lab",
     R"({"private":false,"description":"x","name":"seen","visibility":"public"})", "seen"},
    {"bitbucket_private", "bitbucket-team", true, Kind::Bitbucket, "team", R"({"is_private":true,"description":"x"})",
     "seen"},
    {"bitbucket_public", "bitbucket-team", false, Kind::Bitbucket, "team",
     R"({"scm":"git","is_private":false,"description":"x"})", "seen"},
};

class Visibility : public Today, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(Visibility, CreationMakesWhatThePrivateBoxSays)
{
    const VisibilityCase& c = GetParam();
    select(c.label);
    fillIn("seen", "x", c.isPrivate);
    form->CreateClick();
    testing::waitForRun(*form);
    const auto posts = sent("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, c.body);
    EXPECT_EQ(prompts.timed, QStringList{"Status|Repository Created"});
    const auto created = server.repository(c.kind, c.owner, c.createdPath);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->isPrivate, c.isPrivate);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Visibility, ::testing::ValuesIn(kVisibilityCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---------------------------------------------------------------- 6. paths and slugs

struct NameCase {
    const char* title;
    QString label;
    QString checked; // the row, by name
    QString owner;
    QString targetLabel;  // empty: Delete
    Kind kind;            // of the request that names the repository
    std::string request;  // "METHOD target" below the kind's base address
    std::string repoName; // gitea migration: the copy's name sent; empty for a deletion
    QStringList memo2;    // after the "path : ..." line
};

const NameCase kNameCases[] = {
    {"bitbucket_deletes_by_slug",
     "bitbucket-team",
     "Shop Backend",
     "team",
     "",
     Kind::Bitbucket,
     "DELETE /team/shop-backend",
     "",
     {"delete cycle finished for Shop Backend", "deleted 1 of 1"}},
    {"gitlab_copy_on_gitea_takes_the_path",
     "gitlab-main",
     "My Project",
     "lab",
     "gitea-target",
     Kind::Gitea,
     "POST /repos/migrate",
     "gitlab-my-project",
     {"copy of My Project named after its path: my-project", "migrate cycle finished for {clone}", "migrated 1 of 1"}},
    {"bitbucket_copy_on_gitea_takes_the_slug",
     "bitbucket-team",
     "Shop Backend",
     "team",
     "gitea-target",
     Kind::Gitea,
     "POST /repos/migrate",
     "bitbucket-shop-backend",
     {"copy of Shop Backend named after its path: shop-backend", "migrate cycle finished for {clone}",
      "migrated 1 of 1"}},
    {"a_name_gitea_takes_stays",
     "gitlab-main",
     "proj",
     "lab",
     "gitea-target",
     Kind::Gitea,
     "POST /repos/migrate",
     "gitlabgitlab-proj",
     {"path is renamed to: gitlabgitlab-proj", "migrate cycle finished for {clone}", "migrated 1 of 1"}},
};

class PathsAndSlugs : public Today, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PathsAndSlugs, NameTheRepositoryAsTheServiceWants)
{
    const NameCase& c = GetParam();
    listAndCheckRow(c.label, c.checked, c.owner);
    const QString clone = testing::cellText(*form, rowOf(c.checked, c.owner), 2);
    if (c.targetLabel.isEmpty())
        deleteChecked();
    else
        migrateChecked(c.targetLabel);

    const QString method = QString::fromStdString(c.request).section(' ', 0, 0);
    EXPECT_TRUE(
        requestLines(c.kind,
                     [&](const hostsim::RecordedRequest& r) { return QString::fromStdString(r.method) == method; })
            .endsWith(QString::fromStdString(c.request)))
        << requestLines(c.kind, [](const hostsim::RecordedRequest&) { return true; }).join('\n').toStdString();
    if (!c.repoName.empty()) {
        EXPECT_EQ(nlohmann::json::parse(sent("POST").back().body)["repo_name"], c.repoName);
        EXPECT_TRUE(exists(Kind::Gitea, "tgt", c.repoName));
    }
    QStringList memo2;
    for (QString line : c.memo2)
        memo2 << line.replace("{clone}", clone);
    EXPECT_EQ(memo("Memo2").mid(2), memo2);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathsAndSlugs, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(Today, BitbucketAsksForTheCommitsOfEachSlug)
{
    list("bitbucket-team");
    EXPECT_TRUE(requestLines(Kind::Bitbucket, [](const hostsim::RecordedRequest& r) {
                    return r.target.find("/commits") != std::string::npos;
                }).contains("GET /team/shop-backend/commits"));
    EXPECT_GE(rowOf("Shop Backend", "team"), 0);
}

// ---------------------------------------------------------------- 7. no header of another service

// gitea's creation leaves its Accept value on IdHTTP1, and github answers another vendor's
// media type with 415: github's listing and deletion send one github serves.
TEST_F(Today, GiteasCreationLeavesNoMediaTypeOnGithubsRequests)
{
    select("gitea-main");
    fillIn("fresh", "x", true);
    form->CreateClick();
    testing::waitForRun(*form);
    ASSERT_EQ(prompts.timed, QStringList{"Status|Repository Created"});
    EXPECT_EQ(sent("POST").at(0).header("Accept"), "application/vnd.hmrc.1.0+json");
    server.clearRequests();

    const std::string serves = HttpClient::defaultAccept().toStdString();
    const auto eachServed = [&] {
        for (const hostsim::RecordedRequest& request : server.requests()) {
            EXPECT_EQ(request.header("Accept"), serves) << request.method << " " << request.target;
        }
    };
    list("my-github");
    eachServed();
    EXPECT_EQ(text("Label3"), "7"); // octo's five, acme's dup and friend's shared
    const int row = rowOf("c", "octo");
    ASSERT_GE(row, 0);
    testing::tableModel(*form).setChecked(row, true);
    server.clearRequests();
    deleteChecked();
    eachServed();
    EXPECT_EQ(sent("DELETE").size(), 1u);
    EXPECT_EQ(memo("Memo2").mid(2), (QStringList{"delete cycle finished for c", "deleted 1 of 1"}));
    EXPECT_FALSE(exists(Kind::Github, "octo", "c"));
    EXPECT_EQ(testing::tableRows(*form), 6);
}

} // namespace
} // namespace repodesk
