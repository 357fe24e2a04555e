// The owner selector beside the account selector: the owners listed when it first opens and
// kept per account, a group's listing with its subgroups, a creation in an organisation.
#include "repodesk/window/owner_selector.h"
#include "repodesk/window/testing/operations_fixture.h"

namespace repodesk {
namespace {

using hostsim::Kind;

// Today's services with gitlab's lab a member of the group "studio" (its subgroup
// "studio/tools" holds "tool1").
hostsim::Seed ownersSeed()
{
    hostsim::Seed seed = testing::servicesTodaySeed();
    // A reference, so the changes below land in the seed that is returned.
    hostsim::SeedAccount& lab = seed.accounts[0];
    lab.orgs = {"studio"};
    // The first entry spells out std::pair to give the list its element type; the bare braces
    // after it convert to that type.
    for (const auto& [name, owner] : {std::pair{"site", "studio"}, {"docs", "studio"}, {"tool1", "studio/tools"}}) {
        hostsim::SeedRepository repo = testing::repository(name);
        repo.owner = owner;
        lab.repositories.push_back(repo);
    }
    return seed;
}

// GoogleTest builds a new fixture for each test, so every test starts again from ownersSeed().
class OwnerSelection : public testing::Operations {
protected:
    OwnerSelection() : Operations(ownersSeed()) {}

    OwnerSelector* selector() const { return control<OwnerSelector>("OwnerBox"); }
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < selector()->count(); ++i)
            texts << selector()->itemText(i);
        return texts;
    }
    // Opening the popup is what asks for the owners. The wait lets that run end before the popup
    // closes, so callers can read entries() straight afterwards.
    void openSelector()
    {
        selector()->showPopup();
        testing::waitForRun(*form);
        selector()->hidePopup();
    }
    // Counts owner listings under either path, /groups? or /user/orgs. The question mark matters:
    // a target such as /groups/x/projects?page=1 lists repositories and is not counted.
    int ownersRequests() const
    {
        int count = 0;
        for (const hostsim::RecordedRequest& request : server.requests("GET"))
            count += request.target.find("/groups?") != std::string::npos ||
                     request.target.find("/user/orgs") != std::string::npos;
        return count;
    }
};

TEST_F(OwnerSelection, ListsTheOwnersWhenFirstOpenedAndKeepsThemPerAccount)
{
    select("gitlab-main");
    EXPECT_EQ(entries(), QStringList{"(own listing)"});
    EXPECT_EQ(ownersRequests(), 0);
    openSelector();
    EXPECT_EQ(entries(), (QStringList{"(own listing)", "studio (group)", "studio/tools (group)"}));
    EXPECT_EQ(ownersRequests(), 1);

    // An account whose selector has not been opened shows the fixed entry alone, and gitlab-main's
    // owners must be back on return without another opening.
    select("gitea-main");
    EXPECT_EQ(entries(), QStringList{"(own listing)"});
    select("gitlab-main");
    EXPECT_EQ(entries(), (QStringList{"(own listing)", "studio (group)", "studio/tools (group)"}));
    openSelector();
    // The requests were never cleared, so a total still at 1 shows that the second opening sent
    // nothing.
    EXPECT_EQ(ownersRequests(), 1);
}

TEST_F(OwnerSelection, ListsAGroupWithItsSubgroupsAndTheOwnListingAsBefore)
{
    select("gitlab-main");
    openSelector();
    selector()->setCurrentIndex(1);
    // Drops the owner request made by openSelector(), so that the count below covers the listing
    // alone.
    server.clearRequests();
    form->ListClick();
    testing::waitForRun(*form);
    // tool1 belongs to studio/tools, so its presence beside docs and site, with a single GET sent,
    // shows that one request covers the subgroup too.
    EXPECT_EQ(tableNames(), (QStringList{"docs", "site", "tool1"}));
    const auto gets = sent("GET");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_NE(gets[0].target.find("/projects?include_subgroups=true&per_page=100&page=1"), std::string::npos);

    selector()->setCurrentIndex(0);
    server.clearRequests();
    form->ListClick();
    testing::waitForRun(*form);
    ASSERT_EQ(sent("GET").size(), 1u);
    EXPECT_EQ(sent("GET")[0].target, target(Kind::Gitlab, "/users/lab/projects?per_page=100&page=1"));
    EXPECT_FALSE(tableNames().contains("site"));
}

TEST_F(OwnerSelection, CreatesInTheChosenOrganisation)
{
    select("gitea-main");
    openSelector();
    // Fatal on a mismatch, because index 1 below must be acme.
    ASSERT_EQ(entries(), (QStringList{"(own listing)", "acme (organization)"}));
    selector()->setCurrentIndex(1);
    fillIn("made-here", "d", true);
    server.clearRequests();
    form->CreateClick();
    testing::waitForRun(*form);
    const auto posts = sent("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, target(Kind::Gitea, "/orgs/acme/repos"));
    // Checks the host's own state as well as the request that was sent.
    EXPECT_TRUE(exists(Kind::Gitea, "acme", "made-here"));
}

TEST_F(OwnerSelection, RefusedOwnersAreSaidAndTheSelectorStaysAsItWas)
{
    select("gitlab-wrong-token");
    openSelector();
    EXPECT_EQ(entries(), QStringList{"(own listing)"});
    EXPECT_TRUE(memo("Memo1").contains("owners refused: 401 401 Unauthorized"))
        << memo("Memo1").join('|').toStdString();
}

// Choosing a target lists it in the background: each row says whether the target holds the
// name Migrate would give its copy first (tgt holds "proj" and "gitlab-proj").
TEST_F(OwnerSelection, ChoosingATargetFillsTheOnTargetColumn)
{
    select("gitlab-main");
    form->ListClick();
    testing::waitForRun(*form);
    auto* targets = control<QComboBox>("ComboBox2");
    const struct {
        bool prefixed;
        QStringList onTarget; // a, b, c, My Project, proj
    } rows[] = {{true, {"no", "no", "no", "no", "yes"}}, {false, {"no", "no", "no", "no", "yes"}}};
    for (const auto& row : rows) {
        control<QCheckBox>("cprefix")->setChecked(row.prefixed);
        server.clearRequests();
        const int index = targets->findText("gitea-target");
        targets->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex. In the
        // second pass the index does not even change, so this signal alone starts the listing.
        emit targets->activated(index);
        testing::waitForRun(*form);
        // The table keeps the source account's rows; the target's listing only fills column 5.
        EXPECT_EQ(tableNames(), (QStringList{"a", "b", "c", "My Project", "proj"}));
        EXPECT_EQ(testing::columnTexts(*form, 5), row.onTarget) << row.prefixed;
        ASSERT_EQ(sent("GET").size(), 1u);
        EXPECT_EQ(sent("GET")[0].target, target(Kind::Gitea, "/user/repos?page=1&limit=50"));
    }
}

} // namespace
} // namespace repodesk
