// The target owner selector beside the migration target selector: the target's organisations
// listed when it first opens and kept per target, Migrate into the chosen one, and the
// "on target" column asked again after each listing and each change of the target's owner.
#include "repodesk/window/owner_selector.h"
#include "repodesk/window/testing/operations_fixture.h"

namespace repodesk {
namespace {

using hostsim::Kind;

class TargetOwners : public testing::Operations {
protected:
    TargetOwners() : Operations(testing::ownersSeed()) {}

    OwnerSelector* targetOwners() const { return control<OwnerSelector>("TargetOwnerBox"); }
    OwnerSelector* sourceOwners() const { return control<OwnerSelector>("OwnerBox"); }
    static QStringList entries(const OwnerSelector* selector)
    {
        QStringList texts;
        for (int i = 0; i < selector->count(); ++i)
            texts << selector->itemText(i);
        return texts;
    }
    static void open(OwnerSelector* selector, const TForm1& form)
    {
        selector->showPopup();
        testing::waitForRun(form);
        selector->hidePopup();
    }
    // As the user picks an entry: the selector's activated follows.
    void pick(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void pickTarget(const QString& label) { pick(control<QComboBox>("ComboBox2"), label); }
    void pickTargetOwner(const QString& entry)
    {
        open(targetOwners(), *form);
        pick(targetOwners(), entry);
    }
    void list()
    {
        form->ListClick();
        testing::waitForRun(*form);
    }
    QStringList onTarget() const { return testing::columnTexts(*form, 5); }
    std::vector<std::string> getTargets() const
    {
        std::vector<std::string> targets;
        for (const hostsim::RecordedRequest& request : sent("GET"))
            targets.push_back(request.target);
        return targets;
    }
    int orgsRequests(Kind kind) const
    {
        int count = 0;
        for (const std::string& got : getTargets())
            count += got.rfind(target(kind, "/user/orgs"), 0) == 0;
        return count;
    }
};

TEST_F(TargetOwners, ListsTheTargetsOrganisationsWhenFirstOpenedAndKeepsThemPerTarget)
{
    chooseTarget("gitea-target");
    EXPECT_EQ(entries(targetOwners()), QStringList{"(own account)"});
    EXPECT_EQ(orgsRequests(Kind::Gitea), 0);
    open(targetOwners(), *form);
    EXPECT_EQ(entries(targetOwners()), (QStringList{"(own account)", "tgt-org (organization)"}));
    ASSERT_EQ(orgsRequests(Kind::Gitea), 1);
    EXPECT_EQ(sent("GET")[0].header("Authorization"), "token gitea-tgt-token");

    chooseTarget("github-target");
    EXPECT_EQ(entries(targetOwners()), QStringList{"(own account)"});
    open(targetOwners(), *form);
    EXPECT_EQ(entries(targetOwners()), (QStringList{"(own account)", "hub-crew (organization)"}));

    chooseTarget("gitea-target");
    EXPECT_EQ(entries(targetOwners()), (QStringList{"(own account)", "tgt-org (organization)"}));
    open(targetOwners(), *form);
    EXPECT_EQ(orgsRequests(Kind::Gitea), 1);
    // The same target chosen again keeps its owner.
    pick(targetOwners(), "tgt-org (organization)");
    pickTarget("gitea-target");
    EXPECT_EQ(targetOwners()->currentText(), "tgt-org (organization)");
    // The source's owners are the source's own.
    select("gitlab-main");
    EXPECT_EQ(entries(sourceOwners()), QStringList{"(own listing)"});
}

// A target whose organisations cannot be listed says so; its selector keeps the account itself,
// where Migrate still copies, and asks again at the next opening.
TEST_F(TargetOwners, RefusedOrganisationsAreSaidAndTheAccountItselfStays)
{
    chooseTarget("github-target");
    server.addFault({hostsim::FaultType::Status500, "/user/orgs"});
    open(targetOwners(), *form);
    EXPECT_EQ(entries(targetOwners()), QStringList{"(own account)"});
    EXPECT_TRUE(memo("Memo1").last().startsWith("owners refused: 500")) << memo("Memo1").join('|').toStdString();
    EXPECT_EQ(control<QLabel>("RunStatus")->text(), memo("Memo1").last());

    server.clearFaults();
    open(targetOwners(), *form);
    EXPECT_EQ(entries(targetOwners()), (QStringList{"(own account)", "hub-crew (organization)"}));
}

struct IntoOwnerCase {
    const char* name;
    const char* targetLabel;
    const char* ownerEntry;
    Kind kind;
    std::string owner;
    std::string created;  // the request target that makes the copy (below the kind's base address)
    std::string bodyPart; // in that request's body
};

void PrintTo(const IntoOwnerCase& c, std::ostream* os)
{
    *os << c.name;
}

class MigrationIntoOwner : public TargetOwners, public ::testing::WithParamInterface<IntoOwnerCase> {
protected:
    // The git copy's mirror folder goes to the cache folder: one of the test's own.
    MigrationIntoOwner() : savedCache(qgetenv("XDG_CACHE_HOME")) { qputenv("XDG_CACHE_HOME", cache.path().toUtf8()); }
    ~MigrationIntoOwner() override
    {
        if (savedCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", savedCache);
    }

    QTemporaryDir cache;
    QByteArray savedCache;
};

// Migrate puts the copy in the chosen organisation, and the "on target" column, asked again
// after the migration, finds it there.
TEST_P(MigrationIntoOwner, CopiesIntoTheChosenOrganisation)
{
    const IntoOwnerCase& c = GetParam();
    listAndCheck("gitlab-main", {"a"});
    control<QCheckBox>("cprefix")->setChecked(false);
    pickTarget(c.targetLabel);
    testing::waitForRun(*form);
    pickTargetOwner(c.ownerEntry);
    testing::waitForRun(*form);
    EXPECT_EQ(onTarget(), (QStringList{"no", "no", "no", "no", "no"}));
    server.clearRequests();

    form->MigrateClick();
    testing::waitForRun(*form);
    EXPECT_TRUE(memo("Memo2").contains("migrated 1 of 1")) << memo("Memo2").join('|').toStdString();
    const auto posts = sent("POST");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts[0].target, target(c.kind, c.created));
    EXPECT_NE(posts[0].body.find(c.bodyPart), std::string::npos) << posts[0].body;
    EXPECT_TRUE(exists(c.kind, c.owner, "a"));
    EXPECT_FALSE(exists(c.kind, c.kind == Kind::Gitea ? "tgt" : "hub", "a"));
    // github's import answers 404 today: the copy is pushed with git into the organisation's
    // repository.
    if (c.kind == Kind::Github) {
        ASSERT_EQ(sent("PUT").size(), 1u);
        EXPECT_EQ(sent("PUT")[0].target, target(Kind::Github, "/repos/hub-crew/a/import"));
        EXPECT_NE(posts.back().target.find("/git/github/hub-crew/a.git/git-receive-pack"), std::string::npos);
    }
    // a, b, c, My Project, proj
    EXPECT_EQ(onTarget(), (QStringList{"yes", "no", "no", "no", "no"}));
}

INSTANTIATE_TEST_SUITE_P(Targets, MigrationIntoOwner,
                         ::testing::Values(IntoOwnerCase{"gitea", "gitea-target", "tgt-org (organization)", Kind::Gitea,
                                                         "tgt-org", "/repos/migrate", R"("repo_owner": "tgt-org")"},
                                           IntoOwnerCase{"github", "github-target", "hub-crew (organization)",
                                                         Kind::Github, "hub-crew", "/orgs/hub-crew/repos",
                                                         R"("name":"a")"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once a target is chosen, every later listing asks it again for the new rows, and so does
// another owner of the target; its own repositories are those of the owner chosen only.
TEST_F(TargetOwners, RefillsTheOnTargetColumnAfterEachListingAndAnotherTargetOwner)
{
    select("gitlab-main");
    control<QCheckBox>("cprefix")->setChecked(false);
    list();
    pickTarget("gitea-target");
    testing::waitForRun(*form);
    // a, b, c, My Project, proj: tgt holds "proj".
    EXPECT_EQ(onTarget(), (QStringList{"no", "no", "no", "no", "yes"}));

    open(sourceOwners(), *form);
    pick(sourceOwners(), "studio (group)");
    server.clearRequests();
    list();
    EXPECT_EQ(tableNames(), (QStringList{"docs", "site", "tool1"}));
    // tgt-org's "docs" is not tgt's own.
    EXPECT_EQ(onTarget(), (QStringList{"no", "no", "no"}));
    ASSERT_EQ(getTargets().size(), 2u);
    EXPECT_EQ(getTargets()[1], target(Kind::Gitea, "/user/repos?page=1&limit=50"));

    server.clearRequests();
    pickTargetOwner("tgt-org (organization)");
    testing::waitForRun(*form);
    EXPECT_EQ(onTarget(), (QStringList{"yes", "no", "no"}));
    ASSERT_EQ(getTargets().size(), 2u); // its organisations, then its listing
    EXPECT_EQ(getTargets()[1], target(Kind::Gitea, "/orgs/tgt-org/repos?page=1&limit=50"));

    // A second List, and the column follows the owner chosen.
    server.clearRequests();
    list();
    EXPECT_EQ(onTarget(), (QStringList{"yes", "no", "no"}));
    ASSERT_EQ(getTargets().size(), 2u);
    EXPECT_EQ(getTargets()[1], target(Kind::Gitea, "/orgs/tgt-org/repos?page=1&limit=50"));

    // Back to the account itself.
    pick(targetOwners(), "(own account)");
    testing::waitForRun(*form);
    EXPECT_EQ(onTarget(), (QStringList{"no", "no", "no"}));
}

// A target chosen while another run goes is listed once that run has ended, never beside it:
// during a listing (the table still empty) and during a creation.
TEST_F(TargetOwners, ATargetChosenDuringARunIsAskedAfterIt)
{
    select("gitlab-main");
    form->ListClick();
    ASSERT_TRUE(form->isRunning());
    pickTarget("gitea-target");
    testing::waitForRun(*form);
    EXPECT_EQ(tableNames(), (QStringList{"a", "b", "c", "My Project", "proj"}));
    // With the prefix: tgt holds "gitlab-proj".
    EXPECT_EQ(onTarget(), (QStringList{"no", "no", "no", "no", "yes"}));
    const std::vector<std::string> gets = getTargets();
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0], target(Kind::Gitlab, "/users/lab/projects?per_page=100&page=1"));
    EXPECT_EQ(gets[1], target(Kind::Gitea, "/user/repos?page=1&limit=50"));

    fillIn("made-now", "d", true);
    server.clearRequests();
    form->CreateClick();
    ASSERT_TRUE(form->isRunning());
    pickTarget("github-target");
    testing::waitForRun(*form);
    const std::vector<hostsim::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[1].target, target(Kind::Github, "/user/repos?per_page=100"));
    EXPECT_EQ(server.mostInFlight(), 1);
    EXPECT_EQ(onTarget(), (QStringList{"no", "no", "no", "no", "yes"}));
}

// A cancelled listing asks the target nothing: the user asked to stop sending requests.
TEST_F(TargetOwners, ACancelledListingAsksTheTargetNothing)
{
    select("gitlab-main");
    list();
    pickTarget("gitea-target");
    testing::waitForRun(*form);
    hostsim::Fault late{hostsim::FaultType::Delay, "/users/lab/projects"};
    late.delayMs = 300;
    server.addFault(late);
    server.clearRequests();
    form->ListClick();
    form->CancelClick();
    testing::waitForRun(*form);
    EXPECT_TRUE(memo("Memo2").last().startsWith("listing cancelled")) << memo("Memo2").join('|').toStdString();
    for (const std::string& got : getTargets())
        EXPECT_EQ(got.rfind(target(Kind::Gitea, "/"), 0), std::string::npos) << got;
}

// Without a target chosen by the user, a listing asks no target (the first target stands for
// Migrate all the same).
TEST_F(TargetOwners, NoTargetIsAskedUntilTheUserChoosesOne)
{
    select("gitlab-main");
    list();
    EXPECT_EQ(getTargets().size(), 1u);
    EXPECT_EQ(onTarget(), (QStringList{"", "", "", "", ""}));
}

} // namespace
} // namespace repodesk
