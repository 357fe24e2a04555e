// The owners of an account and work in one of them, for each kind against hostsim over
// HTTPS: the owners listed (every page), an owner's repositories across pages, a creation in
// an owner and a migration's target in one, read from the requests hostsim recorded.
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/engine/listing/owners_listing.h"
#include "repodesk/engine/migration/copy_name.h"
#include "repodesk/engine/migration/migration_run.h"
#include "repodesk/engine/testing/hosted_seed.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace repodesk {
namespace {

using hostsim::Kind;
using testing::kBitbucketUser;

constexpr int kCrewRepositories = 150; // more than one page of 100 (gitea: 50)

// Each kind's account is a member of "crew" (gitlab: with the subgroup "crew/tools", which
// holds every other of its projects) and of "band"; "closed" has other members only.
hostsim::Seed ownersSeed()
{
    hostsim::Seed seed;
    const struct {
        Kind kind;
        const char* owner;
        const char* token;
    } accounts[] = {{Kind::Github, "octo", "ghp-octo-token"},
                    {Kind::Gitlab, "lab", "glpat-lab-token"},
                    {Kind::Gitea, "tea", "gitea-tea-token"},
                    {Kind::Bitbucket, "team", "bb-team-token"}};
    for (const auto& source : accounts) {
        hostsim::SeedAccount account;
        account.kind = source.kind;
        account.login = source.kind == Kind::Bitbucket ? "dev" : source.owner;
        account.token = source.token;
        if (source.kind == Kind::Bitbucket) {
            account.workspace = source.owner;
            account.email = kBitbucketUser;
        }
        account.orgs = {"crew", "band"};
        account.repositories.push_back(testing::repository("own"));
        for (int i = 0; i < kCrewRepositories; ++i) {
            hostsim::SeedRepository repo = testing::repository("crew-" + std::to_string(i));
            repo.owner = source.kind == Kind::Gitlab && i % 2 ? "crew/tools" : "crew";
            account.repositories.push_back(repo);
        }
        seed.accounts.push_back(account);
        hostsim::SeedAccount other;
        other.kind = source.kind;
        other.login = "other";
        other.token = std::string("other-") + source.token;
        other.email = "other@example.com";
        other.orgs = {"closed"};
        hostsim::SeedRepository closed = testing::repository("closed-repo");
        closed.owner = "closed";
        other.repositories.push_back(closed);
        seed.accounts.push_back(other);
    }
    return seed;
}

struct OwnerCase {
    const char* title;
    Kind kind;
    HostKind hostKind;
    std::string owner;
    std::string token;
    std::string ownersTarget;                                    // the first owners request, below the base
    std::vector<std::tuple<QString, OwnerKind, QString>> owners; // name, kind, full path
    std::string listingTarget;                                   // crew's first page, below the base
    size_t listingPages;
    std::string creationTarget; // a creation in crew
    std::string creationBodyPart;
};

const OwnerCase kOwnerCases[] = {
    {"github",
     Kind::Github,
     HostKind::github,
     "octo",
     "ghp-octo-token",
     "/user/orgs?per_page=100",
     {{"octo", OwnerKind::user, "octo"},
      {"crew", OwnerKind::organization, "crew"},
      {"band", OwnerKind::organization, "band"}},
     "/orgs/crew/repos?per_page=100",
     2,
     "/orgs/crew/repos",
     R"("name":"made")"},
    {"gitlab",
     Kind::Gitlab,
     HostKind::gitlab,
     "lab",
     "glpat-lab-token",
     "/groups?min_access_level=10&per_page=100",
     {{"lab", OwnerKind::user, "lab"},
      {"band", OwnerKind::group, "band"},
      {"crew", OwnerKind::group, "crew"},
      {"tools", OwnerKind::group, "crew/tools"}},
     "/groups/", // the group's number follows
     2,
     "/projects",
     R"("namespace_id":)"},
    {"gitea",
     Kind::Gitea,
     HostKind::gitea,
     "tea",
     "gitea-tea-token",
     "/user/orgs?page=1&limit=50",
     {{"tea", OwnerKind::user, "tea"},
      {"crew", OwnerKind::organization, "crew"},
      {"band", OwnerKind::organization, "band"}},
     "/orgs/crew/repos?page=1&limit=50",
     3,
     "/orgs/crew/repos",
     R"("name":"made")"},
    {"bitbucket",
     Kind::Bitbucket,
     HostKind::bitbucket,
     "team",
     "bb-team-token",
     "/user/workspaces?pagelen=100",
     {{"team", OwnerKind::workspace, "team"},
      {"crew", OwnerKind::workspace, "crew"},
      {"band", OwnerKind::workspace, "band"}},
     "/crew/?pagelen=100",
     2,
     "/crew/made",
     R"("is_private":true)"},
};

class Owners : public ::testing::TestWithParam<OwnerCase> {
protected:
    Owners() : server(ownersSeed(), testing::tlsOptions())
    {
        server.start();
        qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(server.caFile()));
        clients = std::make_unique<ServiceClients>(); // after the CA bundle is named
    }

    Account account() const
    {
        const OwnerCase& c = GetParam();
        const std::string id = c.kind == Kind::Bitbucket ? c.owner + "," + kBitbucketUser : c.owner;
        return {QString::fromLatin1(hostsim::kindWord(c.kind)), QString::fromStdString(server.baseUrl(c.kind)),
                QString::fromStdString(id), QString::fromStdString(c.token), c.hostKind};
    }
    // The request target of a path below the kind's base address (bitbucket's user resources
    // lie beside its repositories).
    std::string target(const std::string& suffix) const
    {
        std::string base = QUrl(QString::fromStdString(server.baseUrl(GetParam().kind))).path().toStdString();
        if (GetParam().kind == Kind::Bitbucket && suffix.rfind("/user/", 0) == 0)
            base.resize(base.size() - std::string("/repositories").size());
        return base + suffix;
    }
    OwnersListing owners()
    {
        const std::unique_ptr<HostingService> service = makeService(account(), *clients);
        DirectRun run;
        return listOwners(*service, run);
    }
    Owner crew()
    {
        const OwnersListing listing = owners();
        const Owner* found = ownerNamed(listing.owners, QStringLiteral("crew"));
        EXPECT_TRUE(found);
        return found ? *found : Owner{};
    }

    hostsim::Server server;
    std::unique_ptr<ServiceClients> clients;
};

TEST_P(Owners, ListsTheAccountThenEveryOwnerItsTokenReaches)
{
    const OwnersListing listing = owners();
    EXPECT_TRUE(listing.failure.isEmpty()) << listing.failure.toStdString();
    std::vector<std::tuple<QString, OwnerKind, QString>> found;
    for (const Owner& owner : listing.owners)
        found.emplace_back(owner.name, owner.kind, owner.fullPath);
    EXPECT_EQ(found, GetParam().owners);
    const auto gets = server.requests("GET");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].target, target(GetParam().ownersTarget));
}

TEST_P(Owners, ListsAnOwnersRepositoriesAcrossPages)
{
    const Owner owner = crew();
    server.clearRequests();
    const Account inCrew = accountInOwner(account(), owner);
    const std::unique_ptr<HostingService> service = makeService(inCrew, *clients);
    DirectRun run;
    QStringList names;
    const ListingResult result = listAccount(*service, *clients, run, [&](ListingRows rows) {
        for (const ListedRepository& repository : rows.repositories)
            names << repository.name;
    });
    EXPECT_TRUE(result.refused.isEmpty()) << result.refused.toStdString();
    EXPECT_TRUE(result.cut.isEmpty()) << result.cut.toStdString();
    EXPECT_EQ(names.size(), kCrewRepositories);
    EXPECT_FALSE(names.contains("own"));
    std::vector<hostsim::RecordedRequest> pages;
    for (const hostsim::RecordedRequest& request : server.requests("GET"))
        if (request.target.find("/commits") == std::string::npos)
            pages.push_back(request);
    ASSERT_EQ(pages.size(), GetParam().listingPages);
    std::string first = GetParam().listingTarget;
    if (GetParam().kind == Kind::Gitlab)
        first += owner.id.toStdString() + "/projects?include_subgroups=true&per_page=100&page=1";
    EXPECT_EQ(pages[0].target, target(first));
}

TEST_P(Owners, CreatesInTheOwner)
{
    const Owner owner = crew();
    server.clearRequests();
    const std::unique_ptr<HostingService> service = makeService(accountInOwner(account(), owner), *clients);
    const CreationResult result = service->create({QStringLiteral("made"), QStringLiteral("d"), true});
    EXPECT_TRUE(result.created) << creationFailure(result).toStdString();
    const auto posts = server.requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, target(GetParam().creationTarget));
    std::string part = GetParam().creationBodyPart;
    if (GetParam().kind == Kind::Gitlab)
        part += owner.id.toStdString();
    EXPECT_NE(posts[0].body.find(part), std::string::npos) << posts[0].body;
    const auto made = server.repositories(GetParam().kind, "crew");
    EXPECT_TRUE(std::any_of(made.begin(), made.end(), [](const auto& repo) { return repo.name == "made"; }));
}

TEST_P(Owners, RefusedOwnersAreSaid)
{
    hostsim::Fault refusal{hostsim::FaultType::Answer,
                           GetParam().ownersTarget.substr(0, GetParam().ownersTarget.find('?'))};
    refusal.status = 403;
    refusal.body = R"({"message":"no"})";
    server.addFault(refusal);
    const OwnersListing listing = owners();
    EXPECT_TRUE(listing.failure.startsWith("owners refused: 403")) << listing.failure.toStdString();
    ASSERT_EQ(listing.owners.size(), 1u);
    EXPECT_EQ(listing.owners[0].name, QString::fromStdString(GetParam().owner));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Owners, ::testing::ValuesIn(kOwnerCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(OwnerNamed, TakesTheFullPathThenAnUnambiguousName)
{
    const std::vector<Owner> owners{{"lab", OwnerKind::user, "lab", {}},
                                    {"tools", OwnerKind::group, "crew/tools", "7"},
                                    {"tools", OwnerKind::group, "band/tools", "8"},
                                    {"Crew", OwnerKind::group, "Crew", "6"}};
    EXPECT_EQ(ownerNamed(owners, "crew/tools")->id, "7");
    EXPECT_EQ(ownerNamed(owners, "crew")->id, "6");
    EXPECT_EQ(ownerNamed(owners, "tools"), nullptr);
    EXPECT_EQ(ownerNamed(owners, "nobody"), nullptr);
    const Account own = accountInOwner({"gitlab", "u", "lab", "p", HostKind::gitlab}, owners[0]);
    EXPECT_FALSE(own.owner.has_value());
    EXPECT_EQ(accountInOwner(own, owners[1]).owner->id, "7");
}

// A migration's target in an organisation: gitea's migration names it as repo_owner, github
// makes the empty repository in it first.
class TargetOwner : public ::testing::Test {
protected:
    TargetOwner() : server(ownersSeed(), testing::tlsOptions())
    {
        server.start();
        qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(server.caFile()));
        clients = std::make_unique<ServiceClients>(); // after the CA bundle is named
    }
    hostsim::Server server;
    std::unique_ptr<ServiceClients> clients;
};

TEST_F(TargetOwner, GiteaNamesTheOrganisationAsTheNewRepositorysOwner)
{
    Account target{"gitea", QString::fromStdString(server.baseUrl(Kind::Gitea)), "tea", "gitea-tea-token",
                   HostKind::gitea};
    target.owner = Owner{"crew", OwnerKind::organization, "crew", {}};
    const ImportSource source{QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "own")), "lab",
                              "glpat-lab-token"};
    makeService(target, *clients)->importFrom(source, {"gitlab-own", "d", true});
    const auto posts = server.requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].body.find(R"("repo_owner": "crew")"), std::string::npos) << posts[0].body;
}

TEST_F(TargetOwner, GithubMakesTheEmptyRepositoryInTheOrganisation)
{
    Account target{"github", QString::fromStdString(server.baseUrl(Kind::Github)), "octo", "ghp-octo-token",
                   HostKind::github};
    target.owner = Owner{"crew", OwnerKind::organization, "crew", {}};
    const ImportSource source{QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "own")), "lab",
                              "glpat-lab-token"};
    const ImportResult result = makeService(target, *clients)->importFrom(source, {"gitlab-own", "d", true});
    ASSERT_TRUE(result.creation && result.creation->created);
    const auto posts = server.requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/github/orgs/crew/repos");
    EXPECT_NE(result.address.indexOf("/repos/crew/gitlab-own/import"), -1) << result.address.toStdString();
}

// A migration whose outcome is all the test reads.
class QuietMigration : public MigrationView {
public:
    void sameServerRefused(const QString&) override {}
    void imported(const Account&, const QString&, const ImportResult&) override {}
    void gitCopyStarting(const QString&, const QString&, const QString&) override {}
    void gitCopied(const GitCopyResult&) override {}
    void migrated(const MigrationItem&, const MigrationOutcome&) override {}
    void ended(const QStringList&, const QString&) override {}
};

// A git copy into an organisation that fails deletes the repository it made there, never the
// account's own of the same name.
TEST_F(TargetOwner, AFailedGitCopyDeletesOnlyWhatItMadeInTheOrganisation)
{
    const Account own{"github", QString::fromStdString(server.baseUrl(Kind::Github)), "octo", "ghp-octo-token",
                      HostKind::github};
    ASSERT_TRUE(makeService(own, *clients)->create({"gitlab-own", "mine", true}).created);
    Account target = own;
    target.owner = Owner{"crew", OwnerKind::organization, "crew", {}};
    const Account source{"gitlab", QString::fromStdString(server.baseUrl(Kind::Gitlab)), "lab", "glpat-lab-token",
                         HostKind::gitlab};
    server.addFault({hostsim::FaultType::Status500, "/git/gitlab/lab/own"});
    server.clearRequests();

    DirectRun run;
    QuietMigration view;
    const MigrationItem item{"own", QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "own")), "d", "own"};
    const MigrationOutcome outcome = migrateItem({source, target, "gitlab", true, true}, item, *clients, run, view);

    EXPECT_EQ(outcome.outcome, 1);
    EXPECT_NE(outcome.failure.indexOf("was deleted again"), -1) << outcome.failure.toStdString();
    const auto deletions = server.requests("DELETE");
    ASSERT_EQ(deletions.size(), 1u);
    EXPECT_EQ(deletions[0].target, "/github/repos/crew/gitlab-own");
    EXPECT_FALSE(server.repository(Kind::Github, "crew", "gitlab-own").has_value());
    EXPECT_TRUE(server.repository(Kind::Github, "octo", "gitlab-own").has_value());
}

TEST(FirstCopyName, IsTheNameMigrateTriesFirst)
{
    const Account gitea{"gitea", "u", "t", "p", HostKind::gitea};
    const Account github{"github", "u", "t", "p", HostKind::github};
    const struct {
        const char* title;
        MigrationJob job;
        MigrationItem item;
        QString name;
    } rows[] = {
        {"prefixed", {gitea, gitea, "gitlab", true, true}, {"proj", "", "", "proj"}, "gitlab-proj"},
        {"plain", {gitea, gitea, "gitlab", false, true}, {"proj", "", "", "proj"}, "proj"},
        {"gitea_takes_the_path",
         {gitea, gitea, "gitlab", false, true},
         {"My Project", "", "", "my-project"},
         "my-project"},
        {"github_keeps_the_name",
         {github, github, "gitlab", false, true},
         {"My Project", "", "", "my-project"},
         "My Project"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(firstCopyName(row.job, row.item), row.name) << row.title;
}

} // namespace
} // namespace repodesk
