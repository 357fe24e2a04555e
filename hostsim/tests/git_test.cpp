// Real clones and pushes through the clone addresses, with each account's token.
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

namespace fs = std::filesystem;

class Git : public ::testing::Test {
protected:
    fs::path work = fs::temp_directory_path() / ("hostsim-git-test-" + std::to_string(getpid()));
    Server server{testSeed(), ServerOptions{false, "", 0, (work / "server").string()}};

    void SetUp() override
    {
        fs::create_directories(work / "client");
        server.start();
    }
    void TearDown() override
    {
        server.stop();
        fs::remove_all(work);
    }

    // Runs git in the client directory, with nothing of the user's settings and no prompts.
    ProcessResult git(std::vector<std::string> arguments, const std::string& caFile = "")
    {
        std::vector<std::string> argv{
            "git", "-C", (work / "client").string(), "-c", "user.name=Test", "-c", "user.email=test@example.com"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto environment = hermeticGitEnvironment();
        if (!caFile.empty())
            environment.emplace_back("GIT_SSL_CAINFO", caFile);
        return runProcess(argv, {}, environment);
    }

    // The clone address with "user:token@" after the scheme.
    std::string withToken(const std::string& url, const std::string& token, const std::string& user = "anyone")
    {
        const size_t host = url.find("://") + 3;
        return url.substr(0, host) + user + ":" + token + "@" + url.substr(host);
    }

    std::string headOf(const std::string& gitDirectory)
    {
        return runProcess({"git", "--git-dir=" + gitDirectory, "rev-parse", "main"}, {}, hermeticGitEnvironment()).out;
    }

    Reply api(Kind kind, const char* method, const std::string& path, const std::string& body = "")
    {
        Call call{method, server.baseUrl(kind) + path, {"Content-Type: application/json"}, body};
        authorise(call, kind, tokenOf(kind));
        return send(call);
    }
};

TEST_F(Git, ClonesASeededRepositoryWithItsCommitsAndTag)
{
    ProcessResult clone = git({"clone", "-q", server.cloneUrl(Kind::Gitlab, "lab", "big-project"), "big"});
    ASSERT_EQ(clone.exitCode, 0) << clone.err;
    ProcessResult log = git({"-C", "big", "log", "--format=%s"});
    EXPECT_EQ(log.out, "Add the change log\nDescribe the project in the read-me\nInitial commit\n");
    EXPECT_EQ(git({"-C", "big", "tag"}).out, "v1.0\n");
    EXPECT_EQ(git({"-C", "big", "show", "HEAD:README.md"}).out, "# Big Project\n\nAbout Big Project\n");
}

TEST_F(Git, ClonesOverTlsWithTheServersCa)
{
    Server secure(testSeed(), ServerOptions{true, (work / "ca").string(), 0, (work / "secure").string()});
    secure.start();
    const std::string url = withToken(secure.cloneUrl(Kind::Github, "octo", "gamma"), tokenOf(Kind::Github));
    ProcessResult clone = git({"clone", "-q", url, "gamma"}, secure.caFile());
    EXPECT_EQ(clone.exitCode, 0) << clone.err;
    EXPECT_NE(git({"clone", "-q", url, "refused"}).exitCode, 0);
}

TEST_F(Git, PushesToACreatedRepository)
{
    ASSERT_EQ(api(Kind::Gitea, "POST", "/user/repos", R"({"name":"fresh"})").status, 201);
    const std::string url = withToken(server.cloneUrl(Kind::Gitea, "octo", "fresh"), tokenOf(Kind::Gitea));
    ASSERT_EQ(git({"clone", "-q", url, "fresh"}).exitCode, 0);
    git({"-C", "fresh", "commit", "-q", "--allow-empty", "-m", "First"});
    ProcessResult push = git({"-C", "fresh", "push", "-q", "-u", "origin", "main"});
    ASSERT_EQ(push.exitCode, 0) << push.err;

    EXPECT_EQ(headOf(server.gitDirectory(Kind::Gitea, "octo", "fresh")), git({"-C", "fresh", "rev-parse", "HEAD"}).out);
    EXPECT_FALSE(server.repository(Kind::Gitea, "octo", "fresh")->empty);
    nlohmann::json listed = nlohmann::json::parse(api(Kind::Gitea, "GET", "/user/repos").body);
    EXPECT_EQ(listed.back()["empty"], false);
}

TEST_F(Git, PushesWithABearerHeader)
{
    ASSERT_EQ(git({"clone", "-q", server.cloneUrl(Kind::Github, "octo", "alpha"), "alpha"}).exitCode, 0);
    git({"-C", "alpha", "commit", "-q", "--allow-empty", "-m", "More"});
    ProcessResult push =
        git({"-C", "alpha", "-c", std::string("http.extraHeader=Authorization: Bearer ") + tokenOf(Kind::Github),
             "push", "-q", "origin", "main"});
    EXPECT_EQ(push.exitCode, 0) << push.err;
}

struct Refusal {
    const char* name;
    Kind kind;
    const char* path;
    bool push;
    const char* token; // "" = none
};

const Refusal refusals[] = {
    {"private_clone_without_token", Kind::Github, "gamma", false, ""},
    {"private_clone_with_wrong_token", Kind::Gitlab, "gamma", false, "wrong"},
    {"private_clone_with_another_kinds_token", Kind::Gitea, "gamma", false, "ghp_test_token"},
    {"push_without_token", Kind::Gitea, "alpha", true, ""},
    {"push_with_wrong_token", Kind::Bitbucket, "alpha", true, "wrong"},
    {"clone_of_a_missing_repository", Kind::Github, "nothing", false, "ghp_test_token"},
};

class GitRefusal : public Git, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GitRefusal, FailsTheGitCommand)
{
    const Refusal& refusal = GetParam();
    std::string url = server.cloneUrl(refusal.kind, ownerOf(refusal.kind), refusal.path);
    if (*refusal.token)
        url = withToken(url, refusal.token);
    if (refusal.push) {
        ASSERT_EQ(
            git({"clone", "-q", server.cloneUrl(refusal.kind, ownerOf(refusal.kind), refusal.path), "r"}).exitCode, 0);
        git({"-C", "r", "commit", "-q", "--allow-empty", "-m", "Refused"});
        EXPECT_NE(git({"-C", "r", "push", "-q", url, "main"}).exitCode, 0);
        EXPECT_NE(headOf(server.gitDirectory(refusal.kind, ownerOf(refusal.kind), refusal.path)),
                  git({"-C", "r", "rev-parse", "HEAD"}).out);
    } else {
        EXPECT_NE(git({"clone", "-q", url, "r"}).exitCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GitRefusal, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Git, MigrationAndLegacyImportCopyTheSourcesCommits)
{
    const std::string source = server.cloneUrl(Kind::Bitbucket, "team", "gamma");
    const std::string sourceHead = headOf(server.gitDirectory(Kind::Bitbucket, "team", "gamma"));
    git({"clone", "-q", withToken(source, tokenOf(Kind::Bitbucket), "x-bitbucket-api-token-auth"), "gamma"});
    git({"-C", "gamma", "commit", "-q", "--allow-empty", "-m", "Pushed before the copy"});
    ASSERT_EQ(git({"-C", "gamma", "push", "-q", "origin", "main"}).exitCode, 0);
    const std::string pushedHead = git({"-C", "gamma", "rev-parse", "HEAD"}).out;
    ASSERT_NE(pushedHead, sourceHead);

    Reply migrated = api(Kind::Gitea, "POST", "/repos/migrate",
                         R"({"auth_username": "x-bitbucket-api-token-auth","auth_password": "ATATT-test-token",)"
                         R"("clone_addr": ")" +
                             source + R"(","repo_name": "copied","repo_owner": "octo"})");
    ASSERT_EQ(migrated.status, 201) << migrated.body;
    EXPECT_EQ(headOf(server.gitDirectory(Kind::Gitea, "octo", "copied")), pushedHead);

    server.setGithubImportLegacy(true);
    ASSERT_EQ(api(Kind::Github, "POST", "/user/repos", R"({"name":"imported"})").status, 201);
    Reply imported = api(Kind::Github, "PUT", "/repos/octo/imported/import",
                         R"({"vcs": "git","vcs_url": ")" + source +
                             R"(","vcs_username": "dev","vcs_password": "ATATT-test-token"})");
    ASSERT_EQ(imported.status, 201) << imported.body;
    EXPECT_EQ(headOf(server.gitDirectory(Kind::Github, "octo", "imported")), pushedHead);
}

TEST_F(Git, DeletionRemovesTheGitDirectory)
{
    const std::string directory = server.gitDirectory(Kind::Github, "octo", "alpha");
    ASSERT_TRUE(fs::exists(directory));
    ASSERT_EQ(api(Kind::Github, "DELETE", "/repos/octo/alpha").status, 204);
    EXPECT_FALSE(fs::exists(directory));
}

TEST(GitLazy, MakesNoDirectoryUntilGitAsks)
{
    const fs::path root = fs::temp_directory_path() / ("hostsim-lazy-" + std::to_string(getpid()));
    Seed seed = testSeed();
    for (int i = 0; i < 10000; ++i)
        seed.accounts[0].repositories.push_back(SeedRepository{"bulk-" + std::to_string(i)});
    Server server(seed, ServerOptions{false, "", 0, root.string()});
    server.start();
    Call call{"GET", server.baseUrl(Kind::Github) + "/user/repos?per_page=100&page=100"};
    authorise(call, Kind::Github, tokenOf(Kind::Github));
    EXPECT_EQ(send(call).status, 200);
    EXPECT_TRUE(fs::is_empty(root));
    server.gitDirectory(Kind::Github, "octo", "bulk-9999");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    server.stop();
    fs::remove_all(root);
}

} // namespace
} // namespace hostsim::testing
