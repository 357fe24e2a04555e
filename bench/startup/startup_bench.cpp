// Times repodesk's start, each run a fresh process, from the moment it is started to its
// first window exposed and painted, next to a bare Qt Widgets window built beside it (the
// floor of any Qt window program), runs taken in turn. The probe plugin (first_window_probe)
// is loaded into both, reports the moment and ends the process. Both run on the same Qt
// platform: QT_QPA_PLATFORM as set, else offscreen (xvfb-run for xcb). repodesk reads a
// small plain credentials file from a configuration folder of its own.
// Prints the medians, their ratio and the number of shared libraries each loaded; further
// programs named on the command line (another build of repodesk) are timed in the same turns.
// Asserts nothing.
#include "bench/listing/measures.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kProbeFd = 100; // where the child finds the pipe's writing end
constexpr int kReportTimeoutMs = 30000;

struct Program {
    std::string name;
    std::string path;
    std::vector<double> wallMs, processorMs, libraries;
};

struct Run {
    double wallMs = 0, processorMs = 0;
    int libraries = 0;
};

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::vector<std::string> childEnvironment(const std::string& configFolder)
{
    const std::string probes = PROBE_PLUGIN_FOLDER;
    const char* pluginPath = std::getenv("QT_PLUGIN_PATH");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::vector<std::string> set = {
        "QT_QPA_PLATFORM=" + std::string(platform && *platform ? platform : "offscreen"),
        "QT_PLUGIN_PATH=" + probes + (pluginPath && *pluginPath ? ":" + std::string(pluginPath) : ""),
        "QT_QPA_GENERIC_PLUGINS=firstwindowprobe",
        "FIRST_WINDOW_PROBE_FD=" + std::to_string(kProbeFd),
        "XDG_CONFIG_HOME=" + configFolder,
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool replaced = false;
        for (const std::string& own : set)
            replaced = replaced || own.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            environment.push_back(variable);
    }
    environment.insert(environment.end(), set.begin(), set.end());
    return environment;
}

// One fresh process of the program, until its first window; false when it ended without one.
bool timeStart(const std::string& path, const std::vector<std::string>& environment, const std::string& errors,
               Run& run)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], kProbeFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};

    const long long started = monotonicNs();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (failed != 0) {
        close(pipeEnds[0]);
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(failed));
        return false;
    }

    char line[64] = {};
    pollfd wait{pipeEnds[0], POLLIN, 0};
    ssize_t got = 0;
    if (poll(&wait, 1, kReportTimeoutMs) == 1)
        got = read(pipeEnds[0], line, sizeof line - 1);
    close(pipeEnds[0]);
    if (got <= 0)
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    long long shown = 0;
    if (got <= 0 || std::sscanf(line, "%lld %d", &shown, &run.libraries) != 2)
        return false;
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    run.wallMs = double(shown - started) / 1e6;
    run.processorMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return true;
}

// A configuration folder with a plain credentials file of two accounts, owner-only as
// repodesk wants it.
std::string makeConfigFolder()
{
    std::string folder = (std::filesystem::temp_directory_path() / "startup-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return {};
    const std::string own = folder + "/repodesk";
    mkdir(own.c_str(), 0700);
    const std::string file = own + "/noenc-urls-pats.txt";
    std::ofstream(file) << "benchmark account\ngitea-bench\nhttps://127.0.0.1:9/api/v1\nbench\ntoken-gitea\n"
                           "benchmark account\ngithub-bench\nhttps://127.0.0.1:9\nbench\ntoken-github\n";
    chmod(file.c_str(), 0600);
    return folder;
}

void printRow(const Program& program, double baseWall, double baseProcessor)
{
    const double wall = bench::median(program.wallMs);
    const double processor = bench::median(program.processorMs);
    std::printf("%-16s %9.1f %7.1f %7.1f %9.2f %12.1f %9.2f %9.0f\n", program.name.c_str(), wall,
                *std::min_element(program.wallMs.begin(), program.wallMs.end()),
                *std::max_element(program.wallMs.begin(), program.wallMs.end()), wall / baseWall, processor,
                processor / baseProcessor, bench::median(program.libraries));
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::vector<Program> programs = {{"bare Qt window", BARE_WINDOW, {}, {}, {}}, {"repodesk", REPODESK, {}, {}, {}}};
    for (int i = 2; i < argc; ++i)
        programs.push_back({argv[i], argv[i], {}, {}, {}});

    const std::string configFolder = makeConfigFolder();
    if (configFolder.empty())
        return 1;
    const std::vector<std::string> environment = childEnvironment(configFolder);
    const std::string errors = configFolder + "/stderr.txt";
    const char* platform = std::getenv("QT_QPA_PLATFORM");

    int status = 0;
    // One round unmeasured, so that every run finds the libraries in the page cache; then the
    // programs in turn, the order reversed every other round.
    for (int round = 0; round <= runs && status == 0; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            Program& program = programs[round % 2 ? programs.size() - 1 - i : i];
            Run run;
            if (!timeStart(program.path, environment, errors, run)) {
                std::fprintf(stderr, "%s showed no window; its standard error:\n", program.path.c_str());
                std::ifstream text(errors);
                std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(text), {}).c_str());
                status = 1;
                break;
            }
            if (round == 0)
                continue;
            program.wallMs.push_back(run.wallMs);
            program.processorMs.push_back(run.processorMs);
            program.libraries.push_back(run.libraries);
        }
    }
    std::filesystem::remove_all(configFolder);
    if (status != 0)
        return status;

    std::printf("start to the first window exposed and painted, a fresh process each run (QT_QPA_PLATFORM=%s), "
                "median of %d runs taken in turn\n",
                platform && *platform ? platform : "offscreen", runs);
    std::printf("%-16s %9s %7s %7s %9s %12s %9s %9s\n", "program", "wall (ms)", "min", "max", "ratio", "processor ms",
                "ratio", "libraries");
    const double baseWall = bench::median(programs[0].wallMs);
    const double baseProcessor = bench::median(programs[0].processorMs);
    for (const Program& program : programs)
        printRow(program, baseWall, baseProcessor);
    return 0;
}
