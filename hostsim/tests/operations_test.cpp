// Creation, deletion, migration, import and commits: one request each, its answer and what it leaves.
#include "hostsim/server.h"
#include "http_call.h"
#include "test_seed.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hostsim::testing {
namespace {

using nlohmann::json;

struct Exchange {
    const char* name;
    Kind kind;
    const char* method;
    const char* path; // after the kind's base address
    const char* body; // "{root}" stands for the server's root address
    bool rightToken;
    int status;
    const char* answerContains;
    const char* repository; // looked up afterwards on the kind's account ("" = none)
    bool exists;
};

const char* const migrateBody =
    R"({"auth_username": "octo","auth_password": "ghp_test_token","clone_addr": "{root}/git/github/octo/%s.git",)"
    R"("mirror": false,"private": true,"repo_name": "%s","description": "moved here","repo_owner": "%s", )"
    R"("service": "git", "uid": 0, "wiki": true})";

std::string migration(const char* source, const char* name, const char* owner = "octo",
                      const char* password = "ghp_test_token")
{
    std::string body = migrateBody;
    auto put = [&](const char* value) { body.replace(body.find("%s"), 2, value); };
    put(source);
    put(name);
    put(owner);
    body.replace(body.find("ghp_test_token"), 14, password);
    return body;
}

const std::string migrateMoved = migration("alpha", "moved");
const std::string migrateTaken = migration("alpha", "Delta");
const std::string migratePrivateWrongPassword = migration("gamma", "hidden", "octo", "wrong");
const std::string migratePrivate = migration("gamma", "hidden");
const std::string migrateFixedOwner = migration("alpha", "moved", "zuvo");
const std::string migrateMissingSource = migration("nothing", "moved");
const std::string migrateElsewhere =
    R"({"clone_addr": "https://git.example.invalid/a/b.git", "repo_name": "moved", "repo_owner": "octo"})";

const Exchange exchanges[] = {
    {"github_create", Kind::Github, "POST", "/user/repos", R"({"private":true,"description":"x","name":"fresh"})", true,
     201, R"("html_url":)", "fresh", true},
    {"github_create_names_like_github", Kind::Github, "POST", "/user/repos", R"({"name":"my repo!"})", true, 201,
     R"("name":"my-repo-")", "my-repo-", true},
    {"github_create_taken", Kind::Github, "POST", "/user/repos", R"({"private":false,"description":"","name":"Alpha"})",
     true, 422, "name already exists on this account", "", false},
    {"github_create_without_name", Kind::Github, "POST", "/user/repos", R"({"private":true})", true, 422,
     "missing_field", "", false},
    {"github_create_wrong_token", Kind::Github, "POST", "/user/repos", R"({"name":"fresh"})", false, 401,
     "Bad credentials", "fresh", false},
    {"github_delete", Kind::Github, "DELETE", "/repos/octo/alpha", "", true, 204, "", "alpha", false},
    {"github_delete_missing", Kind::Github, "DELETE", "/repos/octo/nothing", "", true, 404, R"("message":"Not Found")",
     "", false},
    {"github_delete_wrong_token", Kind::Github, "DELETE", "/repos/octo/alpha", "", false, 401, "Bad credentials",
     "alpha", true},
    {"github_import_is_retired", Kind::Github, "PUT", "/repos/octo/alpha/import",
     R"({"vcs": "git","vcs_url": "x","vcs_username": "u","vcs_password": "p"})", true, 404, R"("message":"Not Found")",
     "", false},

    {"gitlab_create", Kind::Gitlab, "POST", "/projects", R"({"private":true,"description":"d","name":"New Thing"})",
     true, 201, R"("path":"new-thing")", "new-thing", true},
    {"gitlab_create_taken", Kind::Gitlab, "POST", "/projects", R"({"name":"Big Project"})", true, 400,
     R"("name":["has already been taken"])", "", false},
    {"gitlab_create_wrong_token", Kind::Gitlab, "POST", "/projects", R"({"name":"New Thing"})", false, 401,
     R"({"message":"401 Unauthorized"})", "new-thing", false},
    {"gitlab_delete", Kind::Gitlab, "DELETE", "/projects/lab%2fbig-project", "", true, 202,
     R"({"message":"202 Accepted"})", "big-project", false},
    {"gitlab_delete_upper_case_escape", Kind::Gitlab, "DELETE", "/projects/lab%2Falpha", "", true, 202, "202 Accepted",
     "alpha", false},
    {"gitlab_delete_by_id", Kind::Gitlab, "DELETE", "/projects/1007", "", true, 202, "202 Accepted", "alpha", false},
    {"gitlab_delete_by_display_name", Kind::Gitlab, "DELETE", "/projects/lab%2fBig%20Project", "", true, 404,
     "404 Project Not Found", "big-project", true},

    {"gitea_create", Kind::Gitea, "POST", "/user/repos", R"({"private":true,"description":"d","name":"fresh"})", true,
     201, R"("clone_url":)", "fresh", true},
    {"gitea_create_taken", Kind::Gitea, "POST", "/user/repos", R"({"name":"alpha"})", true, 409,
     "The repository with the same name already exists.", "", false},
    {"gitea_create_wrong_token", Kind::Gitea, "POST", "/user/repos", R"({"name":"fresh"})", false, 401,
     "token is required", "fresh", false},
    {"gitea_delete", Kind::Gitea, "DELETE", "/repos/octo/alpha", "", true, 204, "", "alpha", false},
    {"gitea_delete_missing", Kind::Gitea, "DELETE", "/repos/octo/nothing", "", true, 404, "message", "", false},
    {"gitea_migrate", Kind::Gitea, "POST", "/repos/migrate", migrateMoved.c_str(), true, 201, R"("original_url":)",
     "moved", true},
    {"gitea_migrate_private_source", Kind::Gitea, "POST", "/repos/migrate", migratePrivate.c_str(), true, 201,
     R"("name":"hidden")", "hidden", true},
    {"gitea_migrate_taken", Kind::Gitea, "POST", "/repos/migrate", migrateTaken.c_str(), true, 409,
     "The repository with the same name already exists.", "", false},
    {"gitea_migrate_wrong_source_password", Kind::Gitea, "POST", "/repos/migrate", migratePrivateWrongPassword.c_str(),
     true, 422, "Authentication failed", "hidden", false},
    {"gitea_migrate_missing_source", Kind::Gitea, "POST", "/repos/migrate", migrateMissingSource.c_str(), true, 422,
     "Migration failed", "moved", false},
    {"gitea_migrate_unreachable_source", Kind::Gitea, "POST", "/repos/migrate", migrateElsewhere.c_str(), true, 422,
     "Migration failed", "moved", false},
    {"gitea_migrate_unknown_owner", Kind::Gitea, "POST", "/repos/migrate", migrateFixedOwner.c_str(), true, 422,
     "user does not exist", "moved", false},
    {"gitea_migrate_wrong_token", Kind::Gitea, "POST", "/repos/migrate", migrateMoved.c_str(), false, 401,
     "token is required", "moved", false},

    {"bitbucket_create", Kind::Bitbucket, "POST", "/team/newrepo", R"({"scm":"git","description":"x"})", true, 200,
     R"("slug":"newrepo")", "newrepo", true},
    {"bitbucket_create_private", Kind::Bitbucket, "POST", "/team/secret", R"({"is_private":true,"description":"x"})",
     true, 200, R"("is_private":true)", "secret", true},
    {"bitbucket_create_taken", Kind::Bitbucket, "POST", "/team/alpha", R"({"scm":"git","description":"x"})", true, 400,
     "Repository with this Slug and Owner already exists.", "", false},
    {"bitbucket_create_wrong_token", Kind::Bitbucket, "POST", "/team/newrepo", "{}", false, 401, "error", "newrepo",
     false},
    {"bitbucket_delete", Kind::Bitbucket, "DELETE", "/team/alpha", "", true, 204, "", "alpha", false},
    {"bitbucket_delete_any_case", Kind::Bitbucket, "DELETE", "/team/Alpha", "", true, 204, "", "alpha", false},
    {"bitbucket_delete_by_display_name", Kind::Bitbucket, "DELETE", "/team/Big%20Project", "", true, 404, "not found",
     "big-project", true},
    {"bitbucket_commits_of_empty", Kind::Bitbucket, "GET", "/team/beta/commits", "", true, 200,
     R"({"values": [], "pagelen": 30})", "", false},
    {"bitbucket_commits", Kind::Bitbucket, "GET", "/team/alpha/commits", "", true, 200, R"("hash":)", "", false},
};

std::string withRoot(std::string body, const Server& server)
{
    for (size_t at; (at = body.find("{root}")) != std::string::npos;)
        body.replace(at, 6, server.rootUrl());
    return body;
}

class Operation : public ::testing::TestWithParam<Exchange> {};

TEST_P(Operation, AnswersAsTheServiceAndLeavesTheAccountSo)
{
    const Exchange& exchange = GetParam();
    Server server(testSeed());
    server.start();
    Call call{exchange.method,
              server.baseUrl(exchange.kind) + exchange.path,
              {"Content-Type: application/json"},
              withRoot(exchange.body, server)};
    authorise(call, exchange.kind, exchange.rightToken ? tokenOf(exchange.kind) : "wrong-token");

    Reply reply = send(call);
    ASSERT_EQ(reply.code, CURLE_OK) << reply.error;
    EXPECT_EQ(reply.status, exchange.status) << reply.body;
    EXPECT_NE(reply.body.find(exchange.answerContains), std::string::npos) << reply.body;
    if (*exchange.repository) {
        EXPECT_EQ(server.repository(exchange.kind, ownerOf(exchange.kind), exchange.repository).has_value(),
                  exchange.exists);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Operation, ::testing::ValuesIn(exchanges),
                         [](const auto& info) { return std::string(info.param.name); });

class Operations : public ::testing::Test {
protected:
    Server server{testSeed()};
    void SetUp() override { server.start(); }

    Reply call(Kind kind, const char* method, const std::string& path, const std::string& body = "")
    {
        Call call{method, server.baseUrl(kind) + path, {"Content-Type: application/json"}, withRoot(body, server)};
        authorise(call, kind, tokenOf(kind));
        return send(call);
    }
};

TEST_F(Operations, CreatedRepositoriesAreEmptyAndListedLast)
{
    ASSERT_EQ(call(Kind::Github, "POST", "/user/repos", R"({"private":true,"description":"d","name":"fresh"})").status,
              201);
    auto repos = server.repositories(Kind::Github, "octo");
    ASSERT_EQ(repos.size(), 8u);
    EXPECT_EQ(repos.back().name, "fresh");
    EXPECT_TRUE(repos.back().empty);
    EXPECT_TRUE(repos.back().isPrivate);
    EXPECT_EQ(repos.back().description, "d");
    json listed = json::parse(call(Kind::Github, "GET", "/user/repos").body);
    EXPECT_EQ(listed.back()["size"], 0);
}

TEST_F(Operations, GitlabCreatesPrivateProjectsUnlessAskedForAnotherVisibility)
{
    call(Kind::Gitlab, "POST", "/projects", R"({"private":false,"name":"one"})");
    call(Kind::Gitlab, "POST", "/projects", R"({"visibility":"public","name":"two"})");
    EXPECT_TRUE(server.repository(Kind::Gitlab, "lab", "one")->isPrivate);
    EXPECT_FALSE(server.repository(Kind::Gitlab, "lab", "two")->isPrivate);
}

TEST_F(Operations, BitbucketNamesACreatedRepositoryAfterItsSlug)
{
    Reply reply = call(Kind::Bitbucket, "POST", "/team/myrepo", R"({"scm":"git","description":"x"})");
    json answer = json::parse(reply.body);
    EXPECT_EQ(answer["name"], "myrepo");
    EXPECT_EQ(answer["links"]["clone"][0]["href"], server.rootUrl() + "/git/bitbucket/team/myrepo.git");
    EXPECT_FALSE(answer["is_private"].get<bool>());
}

TEST_F(Operations, BitbucketCommitsAnswersAreExactlyTheSeededText)
{
    EXPECT_EQ(call(Kind::Bitbucket, "GET", "/team/short29/commits").body.size(), 29u);
    EXPECT_EQ(call(Kind::Bitbucket, "GET", "/team/long30/commits").body.size(), 30u);
    EXPECT_LT(call(Kind::Bitbucket, "GET", "/team/beta/commits").body.size(), 30u);
    EXPECT_GE(call(Kind::Bitbucket, "GET", "/team/alpha/commits").body.size(), 30u);
}

TEST_F(Operations, GiteaMigrationCopiesTheSourceUnderTheNewName)
{
    Reply reply = call(Kind::Gitea, "POST", "/repos/migrate", migration("alpha", "moved"));
    ASSERT_EQ(reply.status, 201) << reply.body;
    auto moved = server.repository(Kind::Gitea, "octo", "moved");
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->empty);
    EXPECT_TRUE(moved->isPrivate);
    EXPECT_EQ(moved->description, "moved here");
    EXPECT_EQ(json::parse(reply.body)["clone_url"], server.rootUrl() + "/git/gitea/octo/moved.git");
}

TEST_F(Operations, LegacyGithubImportAnswersAsItUsedToAndCopies)
{
    server.setGithubImportLegacy(true);
    ASSERT_EQ(call(Kind::Github, "POST", "/user/repos", R"({"name":"imported"})").status, 201);
    const std::string source = server.rootUrl() + "/git/gitlab/lab/alpha.git";
    Reply reply = call(Kind::Github, "PUT", "/repos/octo/imported/import",
                       R"({"vcs": "git","vcs_url": ")" + source +
                           R"(","vcs_username": "lab","vcs_password": "glpat-test-token"})");
    EXPECT_EQ(reply.status, 201) << reply.body;
    EXPECT_EQ(json::parse(reply.body)["status"], "importing");
    EXPECT_FALSE(server.repository(Kind::Github, "octo", "imported")->empty);

    Reply missing = call(Kind::Github, "PUT", "/repos/octo/nothing/import", R"({"vcs_url": ")" + source + "\"}");
    EXPECT_EQ(missing.status, 404);
    Reply elsewhere =
        call(Kind::Github, "PUT", "/repos/octo/imported/import", R"({"vcs_url": "https://example.invalid/x.git"})");
    EXPECT_EQ(elsewhere.status, 422);
}

} // namespace
} // namespace hostsim::testing
