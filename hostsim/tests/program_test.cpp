// The hostsim program with the demo seed: the lines it prints, the credentials file it writes.
#include "http_call.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace hostsim::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program until the test ends; lines() are the first `count` lines it printed.
class RunningProgram {
public:
    RunningProgram(std::vector<std::string> arguments, int count)
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* stream = fdopen(out[0], "r");
        char line[512];
        while (static_cast<int>(lines_.size()) < count && fgets(line, sizeof line, stream)) {
            lines_.emplace_back(line);
            lines_.back().pop_back();
        }
        fclose(stream);
    }
    ~RunningProgram()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status_, 0);
    }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    std::vector<std::string> lines_;
};

std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Program, ServesTheDemoSeedOverTlsAndWritesCredentials)
{
    const fs::path work = fs::temp_directory_path() / ("hostsim-program-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string credentials = (work / "noenc-urls-pats.txt").string();
    RunningProgram program({HOSTSIM_PROGRAM, "--seed", HOSTSIM_DEMO_SEED, "--tls", "--ca-dir", work.string(),
                            "--credentials-out", credentials},
                           5);
    ASSERT_EQ(program.lines().size(), 5u);
    EXPECT_EQ(program.lines()[4], "ca " + (work / "hostsim-ca.pem").string());

    const std::vector<std::string> records = linesOf(credentials);
    ASSERT_EQ(records.size(), 20u);
    EXPECT_EQ(fs::status(credentials).permissions() & fs::perms::others_read, fs::perms::none);
    const char* words[] = {"github", "gitlab", "gitea", "bitbucket"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(program.lines()[i], std::string(words[i]) + " " + records[5 * i + 2]);
        EXPECT_NE(records[5 * i + 1].find(words[i]), std::string::npos);
    }
    EXPECT_EQ(records[18], "mika-works,mika@example.com");

    // The gitea account of the demo has more than one page of repositories: 60 of its own and
    // 2 of its organisation.
    Call call{"GET", records[12] + "/user/repos?page=2&limit=50", {"Authorization: token " + records[14]}};
    call.caFile = (work / "hostsim-ca.pem").string();
    Reply reply = send(call);
    EXPECT_EQ(reply.status, 200) << reply.error;
    EXPECT_EQ(nlohmann::json::parse(reply.body).size(), 12u);
    fs::remove_all(work);
}

// For TLS stacks that match the certificate by name only (Schannel under wine).
TEST(Program, NamesLocalhostInEveryAddressItGivesWhenAsked)
{
    const fs::path work = fs::temp_directory_path() / ("hostsim-localhost-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string credentials = (work / "noenc-urls-pats.txt").string();
    RunningProgram program({HOSTSIM_PROGRAM, "--seed", HOSTSIM_DEMO_SEED, "--tls", "--ca-dir", work.string(),
                            "--credentials-out", credentials, "--localhost"},
                           5);
    ASSERT_EQ(program.lines().size(), 5u);
    const std::vector<std::string> records = linesOf(credentials);
    ASSERT_EQ(records.size(), 20u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[5 * i + 2].rfind("https://localhost:", 0), 0u) << records[5 * i + 2];
        EXPECT_EQ(program.lines()[i].find("127.0.0.1"), std::string::npos) << program.lines()[i];
    }
    // The demo's github account has two pages: the link to the second names localhost too.
    Call call{"GET", records[2] + "/user/repos", {"Authorization: token " + records[4]}};
    call.caFile = (work / "hostsim-ca.pem").string();
    const Reply reply = send(call);
    EXPECT_EQ(reply.status, 200) << reply.error;
    EXPECT_NE(reply.header("Link").find("<https://localhost:"), std::string::npos) << reply.header("Link");
    fs::remove_all(work);
}

// The rate limits and the latency as the program's switches.
TEST(Program, TakesTheRateLimitSwitches)
{
    const fs::path work = fs::temp_directory_path() / ("hostsim-limits-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string credentials = (work / "noenc-urls-pats.txt").string();
    RunningProgram program({HOSTSIM_PROGRAM, "--seed", HOSTSIM_DEMO_SEED, "--credentials-out", credentials,
                            "--github-budget", "2/60", "--rate-window", "3/60", "--refuse-every", "100/4",
                            "--migration-ms", "10", "--slow", "1"},
                           4);
    ASSERT_EQ(program.lines().size(), 4u);
    const std::vector<std::string> records = linesOf(credentials);
    ASSERT_EQ(records.size(), 20u);
    std::vector<long> github;
    for (int i = 0; i < 3; ++i)
        github.push_back(send(Call{"GET", records[2] + "/user/repos", {"Authorization: token " + records[4]}}).status);
    EXPECT_EQ(github, (std::vector<long>{200, 200, 403}));
    std::vector<long> gitea;
    for (int i = 0; i < 4; ++i)
        gitea.push_back(send(Call{"GET", records[12] + "/user/repos", {"Authorization: token " + records[14]}}).status);
    EXPECT_EQ(gitea, (std::vector<long>{200, 200, 200, 429}));
    fs::remove_all(work);
}

TEST(Program, RefusesSwitchesThatDoNotParse)
{
    for (const char* bad : {"--github-budget 5", "--rate-window 0/60", "--refuse-every x/2", "--migration-ms -1"}) {
        const std::string command = std::string(HOSTSIM_PROGRAM) + " --seed " + HOSTSIM_DEMO_SEED + " " + bad + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        char text[256] = "";
        fgets(text, sizeof text, pipe);
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 2) << bad;
        EXPECT_EQ(std::string(text).rfind("usage: hostsim", 0), 0u) << bad << ": " << text;
    }
}

TEST(Program, RefusesABadSeedWithAMessage)
{
    const fs::path seed = fs::temp_directory_path() / ("hostsim-bad-seed-" + std::to_string(getpid()));
    std::ofstream(seed) << R"({"accounts":[{"kind":"svn"}]})";
    const std::string command = std::string(HOSTSIM_PROGRAM) + " --seed " + seed.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char text[256] = "";
    fgets(text, sizeof text, pipe);
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 1);
    EXPECT_NE(std::string(text).find("unknown kind \"svn\""), std::string::npos) << text;
    fs::remove(seed);
}

} // namespace
} // namespace hostsim::testing
