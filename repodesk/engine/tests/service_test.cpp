// The service layer with no window: each operation, one table of cases across the four
// services, against hostsim over HTTPS. What went out is read from the simulator's
// recorded requests, what came back from the typed results.
#include "repodesk/engine/listing/listing_run.h"
#include "repodesk/engine/services/service.h"
#include "repodesk/engine/testing/hosted_seed.h"

#include "repodesk/engine/run/deletion_run.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

namespace repodesk {
namespace {

using hostsim::Kind;
using testing::kBitbucketUser;

const std::string kBitbucketBasic = "Basic ZGV2QGV4YW1wbGUuY29tOmJiLXRlYW0tdG9rZW4=";

class Services : public ::testing::Test {
protected:
    explicit Services(const hostsim::Seed& seed = testing::operationsSeed()) : server(seed, testing::tlsOptions())
    {
        server.start();
        qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(server.caFile()));
        clients = std::make_unique<ServiceClients>();
    }

    // The account of the simulator's service, as the credentials file would give it.
    Account account(Kind kind, HostKind hostKind, const std::string& owner, const std::string& token) const
    {
        const std::string id = kind == Kind::Bitbucket ? owner + "," + kBitbucketUser : owner;
        return {QString::fromLatin1(hostsim::kindWord(kind)), QString::fromStdString(server.baseUrl(kind)),
                QString::fromStdString(id), QString::fromStdString(token), hostKind};
    }
    std::unique_ptr<HostingService> service(const Account& account) { return makeService(account, *clients); }
    std::string target(Kind kind, const std::string& suffix) const
    {
        return QUrl(QString::fromStdString(server.baseUrl(kind))).path().toStdString() + suffix;
    }

    hostsim::Server server;
    std::unique_ptr<ServiceClients> clients;
};

struct ServiceAccount {
    Kind kind;
    HostKind hostKind;
    std::string owner;
    std::string token;
    std::string authHeader;
    std::string authValue;
};

const ServiceAccount kGitlab{Kind::Gitlab,      HostKind::gitlab, "lab",
                             "glpat-lab-token", "PRIVATE-TOKEN",  "glpat-lab-token"};
const ServiceAccount kGitea{Kind::Gitea,       HostKind::gitea, "tea",
                            "gitea-tea-token", "Authorization", "token gitea-tea-token"};
const ServiceAccount kGithub{Kind::Github,     HostKind::github, "octo",
                             "ghp-octo-token", "Authorization",  "bearer ghp-octo-token"};
const ServiceAccount kBitbucket{Kind::Bitbucket, HostKind::bitbucket, "team",
                                "bb-team-token", "Authorization",     kBitbucketBasic};

// ---------------------------------------------------------------- listing

struct ListingCase {
    const char* title;
    ServiceAccount account;
    std::string firstTarget; // the first page's request target below the base address
    QString shownAddress;    // below the base address
    QStringList names;       // in the answer's order
    int commitsRequests;
};

const ListingCase kListingCases[] = {
    {"gitlab",
     kGitlab,
     "/users/lab/projects?per_page=100&page=1",
     "/users/lab/projects?per_page=100&page=1",
     {"proj", "My Project", "a", "b", "c"},
     0},
    {"gitea_pages_by_number",
     kGitea,
     "/user/repos?page=1&limit=50",
     "/user/repos",
     {"taken", "a", "b", "c", "twin"},
     0},
    {"github", kGithub, "/user/repos?per_page=100", "/user/repos?per_page=100", {"taken", "a", "b", "c"}, 0},
    {"bitbucket_asks_for_commits",
     kBitbucket,
     "/team/?pagelen=100",
     "/team/?pagelen=100",
     {"MyRepo", "a", "b", "c"},
     4},
};

class ServiceListing : public Services, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ServiceListing, FetchesThePagesAndReadsTypedRecords)
{
    const ListingCase& c = GetParam();
    const Account listed = account(c.account.kind, c.account.hostKind, c.account.owner, c.account.token);
    const auto client = service(listed);
    EXPECT_EQ(client->listingAddress(), listed.url + c.shownAddress);

    DirectRun run;
    std::vector<ListingRows> arrived;
    const ListingResult result =
        listAccount(*client, *clients, run, [&](ListingRows rows) { arrived.push_back(std::move(rows)); });
    const auto gets = server.requests("GET");
    ASSERT_EQ(gets.size(), size_t(1 + c.commitsRequests));
    EXPECT_EQ(gets[0].target, target(c.account.kind, c.firstTarget));
    EXPECT_EQ(gets[0].header(c.account.authHeader), c.account.authValue);
    for (size_t i = 1; i < gets.size(); ++i)
        EXPECT_NE(gets[i].target.find("/commits"), std::string::npos) << gets[i].target;

    ASSERT_FALSE(arrived.empty());
    EXPECT_TRUE(arrived.front().first);
    EXPECT_EQ(arrived.front().responseKind, c.account.hostKind);
    EXPECT_TRUE(result.cut.isEmpty());
    EXPECT_FALSE(result.failure);
    std::vector<ListedRepository> repositories;
    for (ListingRows& rows : arrived)
        for (ListedRepository& repository : rows.repositories)
            repositories.push_back(std::move(repository));
    QStringList names;
    for (const ListedRepository& repository : repositories) {
        names << repository.name;
        EXPECT_TRUE(repository.complete) << repository.name.toStdString();
        EXPECT_EQ(repository.position, names.size());
        if (repository.name != "twin") { // the one seeded with a description of its own
            EXPECT_EQ(repository.description.value_or(""), "About " + repository.name);
        }
        EXPECT_TRUE(repository.cloneUrl.value_or("").startsWith(QString::fromStdString(server.rootUrl())));
        EXPECT_EQ(repository.probe.has_value(), c.commitsRequests > 0);
        EXPECT_TRUE(repository.empty.has_value() || repository.probe.has_value());
    }
    EXPECT_EQ(names, c.names);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServiceListing, ::testing::ValuesIn(kListingCases),
                         [](const auto& info) { return std::string(info.param.title); });

// A refused first page: the one line both front ends show, with the service's own reason.
struct RefusedListingCase {
    const char* title;
    ServiceAccount account;
    std::string fault; // an answer of 403 put in place of the listing's, when given
    QString said;
};

ServiceAccount withToken(ServiceAccount account, const std::string& token)
{
    account.token = token;
    return account;
}

ServiceAccount ofOwner(ServiceAccount account, const std::string& owner)
{
    account.owner = owner;
    return account;
}

const RefusedListingCase kRefusedListingCases[] = {
    {"github_wrong_token", withToken(kGithub, "ghp-wrong"), "", "listing refused: 401 Bad credentials"},
    {"github_forbidden", kGithub, "/user/repos",
     "listing refused: 403 Resource not accessible by personal access token"},
    {"gitlab_wrong_token", withToken(kGitlab, "glpat-wrong"), "", "listing refused: 401 401 Unauthorized"},
    {"gitlab_unknown_user", ofOwner(kGitlab, "nobody"), "", "listing refused: 404 404 User Not Found"},
    {"gitea_wrong_token", withToken(kGitea, "wrong"), "", "listing refused: 401 token is required"},
    {"bitbucket_wrong_token", withToken(kBitbucket, "wrong"), "",
     "listing refused: 401 Invalid credentials. Use your Atlassian account email and an API token."},
    {"bitbucket_unknown_workspace", ofOwner(kBitbucket, "nowhere"), "",
     "listing refused: 404 No workspace with identifier 'nowhere'."},
};

class RefusedListing : public Services, public ::testing::WithParamInterface<RefusedListingCase> {};

TEST_P(RefusedListing, SaysTheStatusAndTheServicesReasonInOneLine)
{
    const RefusedListingCase& c = GetParam();
    if (!c.fault.empty()) {
        hostsim::Fault refusal{hostsim::FaultType::Answer, c.fault};
        refusal.status = 403;
        refusal.body = R"({"message":"Resource not accessible by personal access token","status":"403"})";
        server.addFault(refusal);
    }
    const std::unique_ptr<HostingService> client =
        service(account(c.account.kind, c.account.hostKind, c.account.owner, c.account.token));
    DirectRun run;
    std::vector<ListingRows> arrived;
    const ListingResult result =
        listAccount(*client, *clients, run, [&](ListingRows rows) { arrived.push_back(std::move(rows)); });
    EXPECT_EQ(result.refused, c.said);
    EXPECT_FALSE(result.failure);
    ASSERT_EQ(arrived.size(), 1u); // the first page's, without rows: the table is emptied
    EXPECT_TRUE(arrived[0].first);
    EXPECT_TRUE(arrived[0].repositories.empty());
    EXPECT_EQ(server.requests("GET").size(), 1u); // no commits asked after a refusal
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedListing, ::testing::ValuesIn(kRefusedListingCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(Services, AListingThatIsNotRefusedSaysNothing)
{
    const std::unique_ptr<HostingService> client =
        service(account(Kind::Gitea, HostKind::gitea, "tea", "gitea-tea-token"));
    DirectRun run;
    const ListingResult result = listAccount(*client, *clients, run, [](ListingRows) {});
    EXPECT_TRUE(result.refused.isEmpty()) << result.refused.toStdString();
}

// ---------------------------------------------------------------- creation

struct CreationCase {
    const char* title;
    ServiceAccount account;
    NewRepository repository;
    std::string targetSuffix;
    std::string body;
    const char* addressMember;
    std::string createdPath;
};

const CreationCase kCreationCases[] = {
    {"gitlab",
     kGitlab,
     {"foobar", "x", true},
     "/projects",
     R"({"private":true,"description":"x","name":"foobar","visibility":"private"})",
     "http_url_to_repo",
     "foobar"},
    {"gitea",
     kGitea,
     {"foobar", "", true},
     "/user/repos",
     R"({"private":true,"description":"","name":"foobar"})",
     "clone_url",
     "foobar"},
    {"github",
     kGithub,
     {"quoted", "say \"hi\"", false},
     "/user/repos",
     R"({"private":false,"description":"say \"hi\"","name":"quoted"})",
     "html_url",
     "quoted"},
    {"bitbucket_lower_cased_name",
     kBitbucket,
     {"MyNewRepo", "x", false},
     "/team/mynewrepo",
     R"({"scm":"git","is_private":false,"description":"x"})",
     "clone[0].href",
     "mynewrepo"},
};

class ServiceCreation : public Services, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(ServiceCreation, SendsTheServicesRequestAndReadsTheNewAddress)
{
    const CreationCase& c = GetParam();
    const CreationResult result =
        service(account(c.account.kind, c.account.hostKind, c.account.owner, c.account.token))->create(c.repository);

    const auto posts = server.requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, target(c.account.kind, c.targetSuffix));
    EXPECT_EQ(posts[0].body, c.body);
    EXPECT_EQ(posts[0].header(c.account.authHeader), c.account.authValue);
    EXPECT_EQ(result.address.toStdString(), server.baseUrl(c.account.kind) + c.targetSuffix);
    EXPECT_EQ(result.body.toStdString(), c.body);

    EXPECT_TRUE(result.outcome.answered());
    EXPECT_TRUE(result.created);
    EXPECT_TRUE(result.answerIsObject);
    EXPECT_EQ(result.addressMember, c.addressMember);
    EXPECT_TRUE(result.newAddress.startsWith(QString::fromStdString(server.rootUrl())))
        << result.newAddress.toStdString();
    EXPECT_TRUE(server.repository(c.account.kind, c.account.owner, c.createdPath).has_value());
}

TEST_P(ServiceCreation, ATakenNameIsNotCreated)
{
    const CreationCase& c = GetParam();
    NewRepository taken = c.repository;
    taken.name = c.account.kind == Kind::Gitlab ? "proj" : c.account.kind == Kind::Bitbucket ? "myrepo" : "taken";
    const CreationResult result =
        service(account(c.account.kind, c.account.hostKind, c.account.owner, c.account.token))->create(taken);
    EXPECT_TRUE(result.outcome.answered());
    EXPECT_FALSE(result.outcome.succeeded());
    EXPECT_FALSE(result.created);
    EXPECT_TRUE(result.newAddress.isNull());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServiceCreation, ::testing::ValuesIn(kCreationCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---------------------------------------------------------------- deletion

struct DeletionCase {
    const char* title;
    ServiceAccount account;
    QString name;
    QString path;
    std::string targetSuffix;
    std::string pathGone;
};

const DeletionCase kDeletionCases[] = {
    {"gitlab_by_path", kGitlab, "My Project", "my-project", "/projects/lab%2fmy-project", "my-project"},
    {"gitea", kGitea, "b", "", "/repos/tea/b", "b"},
    {"github", kGithub, "c", "", "/repos/octo/c", "c"},
    {"bitbucket", kBitbucket, "MyRepo", "", "/team/MyRepo", "myrepo"},
};

class ServiceDeletion : public Services, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(ServiceDeletion, SendsOneDeleteAndReportsTheStatus)
{
    const DeletionCase& c = GetParam();
    auto client = service(account(c.account.kind, c.account.hostKind, c.account.owner, c.account.token));
    const DeletionResult result = client->remove({c.name, "", c.path});
    const auto deletes = server.requests("DELETE");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].target, target(c.account.kind, c.targetSuffix));
    EXPECT_EQ(deletes[0].header(c.account.authHeader), c.account.authValue);
    EXPECT_EQ(result.address.toStdString(), server.baseUrl(c.account.kind) + c.targetSuffix);
    EXPECT_TRUE(result.outcome.succeeded());
    EXPECT_FALSE(server.repository(c.account.kind, c.account.owner, c.pathGone).has_value());

    // A second time the repository is gone: the refusal comes back as a status, not a failure.
    const DeletionResult again = client->remove({c.name, "", c.path});
    EXPECT_TRUE(again.outcome.answered());
    EXPECT_EQ(again.outcome.status(), 404);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServiceDeletion, ::testing::ValuesIn(kDeletionCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(Services, ATransportFailureIsAnOutcomeNotAnException)
{
    Account gone = account(Kind::Gitea, HostKind::gitea, "tea", "gitea-tea-token");
    gone.url = QStringLiteral("https://127.0.0.1:1/api/v1");
    const DeletionResult result = service(gone)->remove({"a"});
    EXPECT_FALSE(result.outcome.answered());
    EXPECT_EQ(result.outcome.failureClass, "HttpConnectError");
    EXPECT_TRUE(result.outcome.failureLine.startsWith("HttpConnectError:"));
    EXPECT_EQ(result.outcome.status(), 0);
}

// ---------------------------------------------------------------- migration into a target

struct ImportCase {
    const char* title;
    ServiceAccount target;
    QString name;
    int importStatus;
    std::string importMethod;
    std::string importTarget;
    std::string body; // with CLONE for the clone address
    bool createsFirst;
};

const ImportCase kImportCases[] = {
    {"gitea_migrates",
     {Kind::Gitea, HostKind::gitea, "tgt", "gitea-tgt-token", "Authorization", "token gitea-tgt-token"},
     "gitlab-a",
     201,
     "POST",
     "/repos/migrate",
     R"({"auth_username": "lab","auth_password": "glpat-lab-token","clone_addr": "CLONE","mirror": false,)"
     R"("private": true,"repo_name": "gitlab-a","description": "About a","repo_owner": "tgt", "service": "git", )"
     R"("uid": 0, "wiki": true})",
     false},
    {"github_creates_then_imports",
     {Kind::Github, HostKind::github, "hub", "ghp-hub-token", "Authorization", "token ghp-hub-token"},
     "gitlab-a",
     201,
     "PUT",
     "/repos/hub/gitlab-a/import",
     R"({"vcs": "git","vcs_url": "CLONE","vcs_username": "lab","vcs_password": "glpat-lab-token"})",
     true},
};

class ServiceImport : public Services, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ServiceImport, SendsTheExactBodyAndShowsThePasswordMasked)
{
    const ImportCase& c = GetParam();
    server.setGithubImportLegacy(true);
    const std::string clone = server.cloneUrl(Kind::Gitlab, "lab", "a");
    const ImportSource source{QString::fromStdString(clone), "lab", "glpat-lab-token"};
    const ImportResult result = service(account(c.target.kind, c.target.hostKind, c.target.owner, c.target.token))
                                    ->importFrom(source, {c.name, "About a", true});

    const auto requests = server.requests(c.importMethod);
    ASSERT_FALSE(requests.empty());
    const hostsim::RecordedRequest& import = requests.back();
    std::string body = c.body;
    body.replace(body.find("CLONE"), 5, clone);
    EXPECT_EQ(import.target, target(c.target.kind, c.importTarget));
    EXPECT_EQ(import.body, body);
    EXPECT_EQ(import.header(c.target.authHeader), c.target.authValue);
    EXPECT_EQ(result.creation.has_value(), c.createsFirst);
    if (result.creation) {
        EXPECT_TRUE(result.creation->created);
    }
    EXPECT_EQ(result.outcome.status(), c.importStatus);
    EXPECT_FALSE(result.shownBody.contains("glpat-lab-token"));
    EXPECT_TRUE(result.shownBody.contains("***************"));
    EXPECT_TRUE(server.repository(c.target.kind, c.target.owner, c.name.toStdString()).has_value());
}

TEST_P(ServiceImport, ATakenNameIsRefused)
{
    const ImportCase& c = GetParam();
    server.setGithubImportLegacy(true);
    const ImportSource source{QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "a")), "lab",
                              "glpat-lab-token"};
    const ImportResult result = service(account(c.target.kind, c.target.hostKind, c.target.owner, c.target.token))
                                    ->importFrom(source, {"gitlab-proj", "d", true});
    if (c.createsFirst) {
        ASSERT_TRUE(result.creation.has_value());
        EXPECT_FALSE(result.creation->created);
        EXPECT_TRUE(result.address.isEmpty()); // no import request follows
        EXPECT_TRUE(server.requests("PUT").empty());
    } else {
        EXPECT_FALSE(result.outcome.succeeded());
        EXPECT_TRUE(QString::fromUtf8(result.outcome.answer.body).contains("same"));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ServiceImport, ::testing::ValuesIn(kImportCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(Services, GithubWithoutTheImportApiSaysItIsGone)
{
    const ImportSource source{QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "a")), "lab",
                              "glpat-lab-token"};
    const ImportResult result = service(account(Kind::Github, HostKind::github, "hub", "ghp-hub-token"))
                                    ->importFrom(source, {"gitlab-a", "d", true});
    ASSERT_TRUE(result.creation.has_value());
    EXPECT_TRUE(result.importGone());
    EXPECT_TRUE(result.creation->cloneAddress.startsWith(QString::fromStdString(server.rootUrl())));
}

// ---------------------------------------------------------------- as today's services list and delete

class TodaysServices : public Services {
protected:
    TodaysServices() : Services(testing::servicesTodaySeed()) {}

    std::vector<ListedRepository> listed(const ServiceAccount& a)
    {
        const auto client = service(account(a.kind, a.hostKind, a.owner, a.token));
        DirectRun run;
        std::vector<ListedRepository> repositories;
        listAccount(*client, *clients, run, [&](ListingRows rows) {
            for (ListedRepository& repository : rows.repositories)
                repositories.push_back(std::move(repository));
        });
        return repositories;
    }
};

struct OwnershipCase {
    const char* title;
    ServiceAccount account;
    QString name;
    QString owner;
    QString fullName;
    QString slug;
    bool own;
};

const OwnershipCase kOwnershipCases[] = {
    {"github_organisations", kGithub, "dup", "acme", "acme/dup", "", false},
    {"github_collaborators", kGithub, "shared", "friend", "friend/shared", "", false},
    {"gitea_organisations", kGitea, "dup", "acme", "acme/dup", "", false},
    {"gitlab_namespace", kGitlab, "My Project", "lab", "lab/my-project", "", true},
    {"bitbucket_workspace_and_slug", kBitbucket, "Shop Backend", "team", "team/shop-backend", "shop-backend", true},
};

class ServiceOwnership : public TodaysServices, public ::testing::WithParamInterface<OwnershipCase> {};

TEST_P(ServiceOwnership, RecordsNameEachRowsOwner)
{
    const OwnershipCase& c = GetParam();
    const std::vector<ListedRepository> repositories = listed(c.account);
    const auto found = std::find_if(repositories.begin(), repositories.end(),
                                    [&](const ListedRepository& r) { return r.name == c.name && r.owner == c.owner; });
    ASSERT_NE(found, repositories.end());
    EXPECT_EQ(found->fullName, c.fullName);
    EXPECT_EQ(found->slug, c.slug);
    EXPECT_FALSE(found->markedOn.has_value());
    EXPECT_TRUE(found->complete);
    EXPECT_EQ(ownedByAccount(*found, account(c.account.kind, c.account.hostKind, c.account.owner, c.account.token)),
              c.own);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServiceOwnership, ::testing::ValuesIn(kOwnershipCases),
                         [](const auto& info) { return std::string(info.param.title); });

struct RemovalCase {
    const char* title;
    ServiceAccount account;
    RepositoryRef repository;
    bool permanently;                  // a second, permanent request after a first deletion
    std::vector<std::string> requests; // "METHOD target" below the base address; {id} for the number
    bool marked;
    bool markedToday;
};

const RemovalCase kRemovalCases[] = {
    {"github_by_the_rows_owner", kGithub, {"dup", "acme"}, false, {"DELETE /repos/acme/dup"}, false, false},
    {"gitea_by_the_rows_owner", kGitea, {"dup", "acme"}, false, {"DELETE /repos/acme/dup"}, false, false},
    {"bitbucket_by_the_slug",
     kBitbucket,
     {"Shop Backend", "team", "", "shop-backend"},
     false,
     {"DELETE /team/shop-backend"},
     false,
     false},
    {"gitlab_marks_and_says_when",
     kGitlab,
     {"proj", "lab", "proj", "", "{id}"},
     false,
     {"DELETE /projects/lab%2fproj", "GET /projects/{id}"},
     true,
     true},
    {"gitlab_without_the_number_still_marks",
     kGitlab,
     {"proj", "lab", "proj"},
     false,
     {"DELETE /projects/lab%2fproj"},
     true,
     false},
    {"gitlab_permanently_removes_a_marked_one",
     kGitlab,
     {"proj-deletion_scheduled-{id}", "lab", "proj-deletion_scheduled-{id}", "", "{id}"},
     true,
     {"DELETE /projects/lab%2fproj-deletion_scheduled-{id}?permanently_remove=true&full_path="
      "lab%2Fproj-deletion_scheduled-{id}",
      "GET /projects/{id}"},
     false,
     false},
};

class ServiceRemoval : public TodaysServices, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(ServiceRemoval, SendsTheRowsAddressAndSaysWhatTheServiceDid)
{
    const RemovalCase& c = GetParam();
    const std::string id = std::to_string(server.repository(Kind::Gitlab, "lab", "proj")->id);
    auto filled = [&](QString text) { return text.replace("{id}", QString::fromStdString(id)); };
    const auto client = service(account(c.account.kind, c.account.hostKind, c.account.owner, c.account.token));
    RepositoryRef repository{filled(c.repository.name), c.repository.owner, filled(c.repository.path),
                             c.repository.slug, filled(c.repository.id)};
    if (c.permanently) {
        ASSERT_TRUE(client->remove({"proj", "lab", "proj", "", filled("{id}")}).marked);
    }
    server.clearRequests();
    const DeletionResult result = c.permanently ? client->removePermanently(repository) : client->remove(repository);

    std::vector<std::string> requests;
    for (const hostsim::RecordedRequest& request : server.requests())
        requests.push_back(request.method + " " + request.target);
    std::vector<std::string> expected;
    for (const std::string& line : c.requests) {
        const size_t blank = line.find(' ');
        expected.push_back(
            line.substr(0, blank + 1) +
            target(c.account.kind, filled(QString::fromStdString(line.substr(blank + 1))).toStdString()));
    }
    EXPECT_EQ(requests, expected);
    EXPECT_TRUE(deletionSucceeded(result));
    EXPECT_EQ(result.marked, c.marked);
    EXPECT_EQ(result.markedOn,
              c.markedToday ? QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate) : QString());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServiceRemoval, ::testing::ValuesIn(kRemovalCases),
                         [](const auto& info) { return std::string(info.param.title); });

} // namespace
} // namespace repodesk
