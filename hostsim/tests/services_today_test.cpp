// What the services do today and older stand-ins did not: listings that hold the
// repositories of the user's organisations and of others, gitlab's delayed deletion, gitea's
// name rules, github's media types, the refs github refuses and bitbucket's git user names.
#include "hostsim/git_store.h"
#include "hostsim/process.h"
#include "hostsim/server.h"
#include "http_call.h"
#include "test_seed.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace hostsim::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// github's and gitea's octo is a member of the organisation acme, which has a "dup" too,
// and a collaborator on friend's "shared".
Seed organisationSeed()
{
    Seed seed = testSeed();
    for (SeedAccount& account : seed.accounts) {
        if (account.kind != Kind::Github && account.kind != Kind::Gitea)
            continue;
        account.orgs = {"acme"};
        SeedRepository own{"dup", "octo's own"};
        SeedRepository theirs{"dup", "acme's", true};
        theirs.owner = "acme";
        SeedRepository shared{"shared", "friend's", true};
        shared.owner = "friend";
        account.repositories.insert(account.repositories.end(), {own, theirs, shared});
    }
    return seed;
}

class Today : public ::testing::Test {
protected:
    explicit Today(Seed seed = organisationSeed()) : server(std::move(seed)) { server.start(); }

    Reply call(Kind kind, const char* method, const std::string& path, const std::string& body = "",
               std::vector<std::string> headers = {})
    {
        headers.push_back("Content-Type: application/json");
        Call call{method, server.baseUrl(kind) + path, headers, body};
        authorise(call, kind, tokenOf(kind));
        return send(call);
    }

    Server server;
};

// ---------------------------------------------------------------- whose repositories

class Organisations : public Today, public ::testing::WithParamInterface<Kind> {};

TEST_P(Organisations, ListTheOwnThenTheOrganisationsThenTheSharedRepositories)
{
    const Kind kind = GetParam();
    const json listed =
        json::parse(call(kind, "GET", kind == Kind::Github ? "/user/repos?per_page=100" : "/user/repos?limit=50").body);
    std::vector<std::string> fullNames;
    for (const json& repo : listed)
        fullNames.push_back(repo["full_name"]);
    ASSERT_EQ(fullNames.size(), 10u);
    EXPECT_EQ(fullNames.front(), "octo/alpha");
    EXPECT_EQ(std::vector<std::string>(fullNames.end() - 3, fullNames.end()),
              (std::vector<std::string>{"octo/dup", "acme/dup", "friend/shared"}));
    EXPECT_EQ(listed[8]["owner"]["login"], "acme");
    EXPECT_EQ(listed[8]["clone_url"], server.rootUrl() + "/git/" + kindWord(kind) + "/acme/dup.git");
}

TEST_P(Organisations, ActOnTheNamedOwnerOnly)
{
    const Kind kind = GetParam();
    EXPECT_EQ(json::parse(call(kind, "GET", "/repos/acme/dup").body)["description"], "acme's");
    EXPECT_EQ(call(kind, "DELETE", "/repos/acme/dup").status, 204);
    EXPECT_FALSE(server.repository(kind, "acme", "dup"));
    EXPECT_EQ(server.repository(kind, "octo", "dup")->description, "octo's own");
    // A collaborator may read, not delete.
    EXPECT_EQ(call(kind, "GET", "/repos/friend/shared").status, 200);
    EXPECT_EQ(call(kind, "DELETE", "/repos/friend/shared").status, 403);
    EXPECT_TRUE(server.repository(kind, "friend", "shared"));
    EXPECT_EQ(call(kind, "DELETE", "/repos/acme/shared").status, 404);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Organisations, ::testing::Values(Kind::Github, Kind::Gitea),
                         [](const auto& info) { return std::string(kindWord(info.param)); });

// ---------------------------------------------------------------- gitlab's delayed deletion

TEST_F(Today, GitlabMarksADeletedProjectRenamedArchivedAndStillListed)
{
    const long long id = server.repository(Kind::Gitlab, "lab", "alpha")->id;
    const Reply deleted = call(Kind::Gitlab, "DELETE", "/projects/lab%2falpha");
    EXPECT_EQ(deleted.status, 202);
    EXPECT_EQ(json::parse(deleted.body), json::parse(R"({"message":"202 Accepted"})"));

    const json project = json::parse(call(Kind::Gitlab, "GET", "/projects/" + std::to_string(id)).body);
    const std::string renamed = "alpha-deletion_scheduled-" + std::to_string(id);
    EXPECT_EQ(project["path"], renamed);
    EXPECT_EQ(project["name"], renamed);
    EXPECT_EQ(project["path_with_namespace"], "lab/" + renamed);
    EXPECT_EQ(project["archived"], true);
    EXPECT_EQ(project["marked_for_deletion_on"], nowUtc().substr(0, 10));
    const json listed = json::parse(call(Kind::Gitlab, "GET", "/users/lab/projects").body);
    EXPECT_EQ(listed[0]["marked_for_deletion_on"], nowUtc().substr(0, 10));
    EXPECT_TRUE(listed[1]["marked_for_deletion_on"].is_null());
    EXPECT_EQ(call(Kind::Gitlab, "GET", "/projects/lab%2falpha").status, 404);
    // The path is free again.
    EXPECT_EQ(call(Kind::Gitlab, "POST", "/projects", R"({"name":"alpha"})").status, 201);
}

struct SecondDeletion {
    const char* name;
    bool markedFirst;
    bool dotCom;
    std::string query; // "{path}" stands for the project's current full path
    int status;
    const char* answer;
    bool gone;
};

const SecondDeletion secondDeletions[] = {
    {"again_is_refused", true, false, "", 400, "Project has been already marked for deletion", false},
    {"permanently_removes_a_marked_one", true, false, "?permanently_remove=true&full_path={path}", 202, "202 Accepted",
     true},
    {"permanently_needs_the_current_path", true, false, "?permanently_remove=true&full_path=lab%2Falpha", 400,
     "full_path", false},
    {"permanently_is_refused_on_dot_com", true, true, "?permanently_remove=true&full_path={path}", 400,
     "not available on GitLab.com", false},
    {"permanently_needs_a_mark_first", false, false, "?permanently_remove=true&full_path={path}", 400,
     "must be marked for deletion first", false},
};

class GitlabSecondDeletion : public Today, public ::testing::WithParamInterface<SecondDeletion> {};

TEST_P(GitlabSecondDeletion, AnswersAsGitlabDoes)
{
    const SecondDeletion& c = GetParam();
    server.setGitlabDotCom(c.dotCom);
    const long long id = server.repository(Kind::Gitlab, "lab", "alpha")->id;
    if (c.markedFirst) {
        ASSERT_EQ(call(Kind::Gitlab, "DELETE", "/projects/" + std::to_string(id)).status, 202);
    }
    std::string query = c.query;
    if (const size_t at = query.find("{path}"); at != std::string::npos) {
        const std::string path = c.markedFirst ? "alpha-deletion_scheduled-" + std::to_string(id) : "alpha";
        query.replace(at, 6, "lab%2F" + path);
    }
    const Reply reply = call(Kind::Gitlab, "DELETE", "/projects/" + std::to_string(id) + query);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_NE(reply.body.find(c.answer), std::string::npos) << reply.body;
    EXPECT_EQ(call(Kind::Gitlab, "GET", "/projects/" + std::to_string(id)).status, c.gone ? 404 : 200);
}

INSTANTIATE_TEST_SUITE_P(Cases, GitlabSecondDeletion, ::testing::ValuesIn(secondDeletions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- gitea's names, github's media types

struct NameCase {
    const char* name;
    std::string repository;
    int status;
    const char* answer;
};

const NameCase nameCases[] = {
    {"letters_digits_dash_underscore_dot", "ok-name_1.2", 201, ""},
    {"a_blank", "My Project", 422, "AlphaDashDot"},
    {"a_hundred_characters", std::string(100, 'n'), 201, ""},
    {"a_hundred_and_one", std::string(101, 'n'), 422, "MaxSize"},
};

class GiteaNames : public Today, public ::testing::WithParamInterface<NameCase> {};

TEST_P(GiteaNames, CreationAndMigrationTakeOnlyWhatGiteaAccepts)
{
    const NameCase& c = GetParam();
    const Reply created = call(Kind::Gitea, "POST", "/user/repos", json{{"name", c.repository}}.dump());
    EXPECT_EQ(created.status, c.status) << created.body;
    EXPECT_NE(created.body.find(c.answer), std::string::npos) << created.body;
    const json migration{{"clone_addr", server.cloneUrl(Kind::Github, "octo", "alpha")},
                         {"repo_name", "m" + c.repository.substr(1)},
                         {"repo_owner", "octo"}};
    const Reply migrated = call(Kind::Gitea, "POST", "/repos/migrate", migration.dump());
    EXPECT_EQ(migrated.status, c.status) << migrated.body;
    EXPECT_NE(migrated.body.find(c.answer), std::string::npos) << migrated.body;
}

INSTANTIATE_TEST_SUITE_P(Cases, GiteaNames, ::testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Today, GiteaRefusesACloneAddressCarryingCredentials)
{
    std::string address = server.cloneUrl(Kind::Bitbucket, "team", "alpha");
    address.insert(address.find("://") + 3, "dev@");
    const Reply migrated = call(Kind::Gitea, "POST", "/repos/migrate",
                                json{{"clone_addr", address}, {"repo_name", "moved"}, {"repo_owner", "octo"}}.dump());
    EXPECT_EQ(migrated.status, 422);
    EXPECT_EQ(json::parse(migrated.body)["message"], "The URL contains credentials.");
}

struct AcceptCase {
    const char* name;
    const char* accept;
    int status;
};

const AcceptCase acceptCases[] = {
    {"the_clients_default", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", 200},
    {"json", "application/json", 200},
    {"githubs_own", "application/vnd.github+json", 200},
    {"githubs_own_with_a_parameter", "application/vnd.github.raw+json", 200},
    {"another_vendors", "application/vnd.hmrc.1.0+json", 415},
};

class GithubAccept : public Today, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(GithubAccept, ServesJsonAndItsOwnTypesOnly)
{
    const AcceptCase& c = GetParam();
    const Reply reply = call(Kind::Github, "GET", "/user/repos", "", {std::string("Accept: ") + c.accept});
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.status == 415) {
        EXPECT_NE(reply.body.find("Unsupported 'Accept' header"), std::string::npos) << reply.body;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GithubAccept, ::testing::ValuesIn(acceptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- git

class TodaysGit : public Today {
protected:
    static Seed pullRequestSeed()
    {
        Seed seed = testSeed();
        for (SeedAccount& account : seed.accounts)
            account.repositories[0].pullRequest = true; // "alpha"
        return seed;
    }
    TodaysGit() : Today(pullRequestSeed()) { fs::create_directories(work); }
    ~TodaysGit() override { fs::remove_all(work); }

    ProcessResult git(std::vector<std::string> arguments)
    {
        std::vector<std::string> argv{"git", "-C", work.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runProcess(argv, {}, hermeticGitEnvironment());
    }
    std::string withUser(const std::string& url, std::string user, const std::string& token)
    {
        if (const size_t at = user.find('@'); at != std::string::npos)
            user.replace(at, 1, "%40");
        const size_t host = url.find("://") + 3;
        return url.substr(0, host) + user + ":" + token + "@" + url.substr(host);
    }
    std::string refsOf(const std::string& gitDirectory)
    {
        return runProcess({"git", "--git-dir=" + gitDirectory, "for-each-ref", "--format=%(refname)"}, {},
                          hermeticGitEnvironment())
            .out;
    }

    fs::path work = fs::temp_directory_path() / ("hostsim-today-" + std::to_string(getpid()));
};

struct PullRefCase {
    const char* name;
    Kind source;
    const char* sourceOwner;
    const char* ref;
};

const PullRefCase pullRefCases[] = {
    {"from_github", Kind::Github, "octo", "refs/pull/1/head"},
    {"from_gitea", Kind::Gitea, "octo", "refs/pull/1/head"},
};

class GithubHiddenRefs : public TodaysGit, public ::testing::WithParamInterface<PullRefCase> {};

// A mirror of a repository that had a pull request holds its ref; github refuses to take it
// and takes the branches and tags of the same push. (gitlab's sources hold
// refs/merge-requests/1/head, which github does not hide.)
TEST_P(GithubHiddenRefs, RefusesPullRefsAndTakesBranchesAndTags)
{
    const PullRefCase& c = GetParam();
    ASSERT_EQ(
        git({"clone", "-q", "--mirror", server.cloneUrl(c.source, c.sourceOwner, "alpha"), "mirror.git"}).exitCode, 0);
    ASSERT_NE(refsOf((work / "mirror.git").string()).find(c.ref), std::string::npos);
    ASSERT_EQ(call(Kind::Github, "POST", "/user/repos", R"({"name":"copy"})").status, 201);
    const std::string target = withUser(server.cloneUrl(Kind::Github, "octo", "copy"), "anyone", tokenOf(Kind::Github));

    const ProcessResult mirrored = git({"-C", "mirror.git", "push", "--mirror", target});
    EXPECT_EQ(mirrored.exitCode, 1);
    EXPECT_NE(mirrored.err.find("deny updating a hidden ref"), std::string::npos) << mirrored.err;
    const std::string arrived = refsOf(server.gitDirectory(Kind::Github, "octo", "copy"));
    EXPECT_EQ(arrived, "refs/heads/main\nrefs/tags/v1.0\n");

    const ProcessResult branchesAndTags =
        git({"-C", "mirror.git", "push", target, "refs/heads/*:refs/heads/*", "refs/tags/*:refs/tags/*"});
    EXPECT_EQ(branchesAndTags.exitCode, 0) << branchesAndTags.err;
}

INSTANTIATE_TEST_SUITE_P(Sources, GithubHiddenRefs, ::testing::ValuesIn(pullRefCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct GitUserCase {
    const char* name;
    const char* user;
    bool taken;
};

const GitUserCase gitUserCases[] = {
    {"the_fixed_token_user", "x-bitbucket-api-token-auth", true},
    {"the_username", "dev", true},
    {"the_email", "dev@example.com", false},
    {"anyone_else", "anyone", false},
};

class BitbucketGitUser : public TodaysGit, public ::testing::WithParamInterface<GitUserCase> {};

// git over HTTPS with an API token, and gitea's migration that clones the same way.
TEST_P(BitbucketGitUser, TakesTheUsernameOrTheTokenUserNeverTheEmail)
{
    const GitUserCase& c = GetParam();
    const std::string source = server.cloneUrl(Kind::Bitbucket, "team", "gamma"); // private
    const ProcessResult clone = git({"clone", "-q", withUser(source, c.user, tokenOf(Kind::Bitbucket)), "gamma"});
    EXPECT_EQ(clone.exitCode == 0, c.taken) << clone.err;

    const json migration{{"auth_username", c.user}, {"auth_password", tokenOf(Kind::Bitbucket)},
                         {"clone_addr", source},    {"repo_name", "copied"},
                         {"repo_owner", "octo"},    {"service", "git"}};
    const Reply migrated = call(Kind::Gitea, "POST", "/repos/migrate", migration.dump());
    EXPECT_EQ(migrated.status, c.taken ? 201 : 422) << migrated.body;
    EXPECT_EQ(server.repository(Kind::Gitea, "octo", "copied").has_value(), c.taken);
}

INSTANTIATE_TEST_SUITE_P(Users, BitbucketGitUser, ::testing::ValuesIn(gitUserCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace hostsim::testing
