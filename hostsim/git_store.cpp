#include "hostsim/git_store.h"

#include "hostsim/process.h"

#include <ctime>
#include <filesystem>

namespace hostsim {
namespace {

namespace fs = std::filesystem;

void runGit(const std::vector<std::string>& arguments, const std::string& input = {})
{
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessResult result = runProcess(argv, input, hermeticGitEnvironment());
    if (result.exitCode != 0)
        throw GitError("git " + arguments.front() + " failed: " + result.err);
}

long long unixTime(const std::string& createdAt)
{
    std::tm parts{};
    if (!strptime(createdAt.c_str(), "%Y-%m-%dT%H:%M:%S", &parts))
        return 1700000000;
    return static_cast<long long>(timegm(&parts));
}

// One fast-import "data" block.
std::string data(const std::string& text)
{
    return "data " + std::to_string(text.size()) + "\n" + text + "\n";
}

// Where a service keeps the head of a pull request (gitlab: a merge request); none for bitbucket.
const char* pullRequestRef(Kind kind)
{
    switch (kind) {
    case Kind::Github:
    case Kind::Gitea:
        return "refs/pull/1/head";
    case Kind::Gitlab:
        return "refs/merge-requests/1/head";
    case Kind::Bitbucket:
        break;
    }
    return nullptr;
}

// Three commits on main and an annotated tag on the last, all dated from the creation date,
// so that every copy of a seeded repository has the same commits; with a pull request, one
// more commit on top of main, under the service's ref for it.
std::string seededHistory(const Repository& repo, const Account& owner)
{
    const std::string email = owner.email.empty() ? owner.login + "@users.noreply.localhost" : owner.email;
    const std::string person = owner.login + " <" + email + "> ";
    const long long start = unixTime(repo.createdAt);
    const std::string readme = "# " + repo.name + "\n\n" + repo.description.value_or("") + "\n";
    struct Step {
        const char* message;
        const char* file;
        std::string content;
        long long time;
    };
    const Step steps[] = {
        {"Initial commit\n", ".gitignore", "build/\n*.o\n", start},
        {"Describe the project in the read-me\n", "README.md", readme, start + 3600},
        {"Add the change log\n", "CHANGELOG.md", "## 1.0\n\n- First release.\n", start + 86400},
    };
    std::string stream;
    int mark = 1;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        const std::string when = std::to_string(step.time) + " +0000\n";
        stream += "blob\nmark :" + std::to_string(mark) + "\n" + data(step.content);
        stream += "commit refs/heads/main\nmark :" + std::to_string(mark + 1) + "\n";
        stream += "author " + person + when + "committer " + person + when + data(step.message);
        if (i > 0)
            stream += "from :" + std::to_string(mark - 1) + "\n";
        stream += "M 100644 :" + std::to_string(mark) + " " + step.file + "\n\n";
        mark += 2;
    }
    stream += "tag v1.0\nfrom :" + std::to_string(mark - 1) + "\n";
    stream += "tagger " + person + std::to_string(start + 86400) + " +0000\n" + data("First release\n");
    if (const char* ref = pullRequestRef(owner.kind); ref && repo.pullRequest) {
        const std::string when = std::to_string(start + 2 * 86400) + " +0000\n";
        stream += "blob\nmark :" + std::to_string(mark) + "\n" + data("A proposed change.\n");
        stream += std::string("commit ") + ref + "\nmark :" + std::to_string(mark + 1) + "\n";
        stream += "author " + person + when + "committer " + person + when + data("Propose a change\n");
        stream += "from :" + std::to_string(mark - 1) + "\nM 100644 :" + std::to_string(mark) + " PROPOSAL.md\n\n";
    }
    return stream;
}

} // namespace

std::vector<std::pair<std::string, std::string>> hermeticGitEnvironment()
{
    return {{"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_CONFIG_GLOBAL", "/dev/null"},
            {"GIT_TERMINAL_PROMPT", "0"},
            {"LC_ALL", "C"}};
}

std::string GitStore::directoryName(long long id)
{
    return std::to_string(id) + ".git";
}

std::string GitStore::directoryOf(long long id) const
{
    return (fs::path(root_) / directoryName(id)).string();
}

std::string GitStore::ensure(const Repository& repo, const Account& owner)
{
    const std::string directory = directoryOf(repo.id);
    if (fs::exists(fs::path(directory) / "HEAD"))
        return directory;
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    try {
        runGit({"init", "--bare", "--quiet", "--initial-branch=main", directory});
        if (!repo.empty)
            runGit({"--git-dir=" + directory, "fast-import", "--quiet"}, seededHistory(repo, owner));
    } catch (const GitError&) {
        fs::remove_all(directory, ignored);
        throw;
    }
    return directory;
}

void GitStore::copy(const Repository& source, const Account& sourceOwner, const Repository& target)
{
    const std::string from = ensure(source, sourceOwner);
    const std::string to = directoryOf(target.id);
    std::error_code ignored;
    fs::remove_all(to, ignored);
    runGit({"clone", "--bare", "--quiet", "--no-hardlinks", from, to});
}

void GitStore::remove(long long id)
{
    std::error_code ignored;
    fs::remove_all(directoryOf(id), ignored);
}

bool GitStore::hasCommits(long long id) const
{
    ProcessResult result =
        runProcess({"git", "--git-dir=" + directoryOf(id), "for-each-ref", "--count=1"}, {}, hermeticGitEnvironment());
    return result.exitCode == 0 && !result.out.empty();
}

} // namespace hostsim
