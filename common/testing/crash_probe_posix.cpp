#include "common/testing/crash_probe.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace common::testing {

CrashReport crashStartedProgram(const std::vector<std::string>& argv, const std::string& directory,
                                std::chrono::milliseconds wait)
{
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    // The crash is deliberate: under AddressSanitizer the signal must end the program as it
    // does elsewhere, not turn into a sanitizer report.
    // The program's configuration folder is the probe's own folder: a test never reads or
    // writes the user's (credentials, repodesk's window settings).
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view setting(*entry);
        if (setting.rfind("ASAN_OPTIONS=", 0) != 0 && setting.rfind("XDG_CONFIG_HOME=", 0) != 0)
            settings.emplace_back(*entry);
    }
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    settings.push_back(std::string("ASAN_OPTIONS=") + (asanOptions ? asanOptions : "") + ":handle_segv=0");
    settings.push_back("XDG_CONFIG_HOME=" + directory);
    std::vector<char*> environment;
    for (std::string& setting : settings)
        environment.push_back(setting.data());
    environment.push_back(nullptr);

    CrashReport report;
    const pid_t pid = fork();
    if (pid < 0)
        return report;
    if (pid == 0) {
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
        if (chdir(directory.c_str()) == 0)
            execve(arguments[0], arguments.data(), environment.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        rlimit current{};
        if (prlimit(pid, RLIMIT_CORE, nullptr, &current) == 0 && current.rlim_cur == 0 && current.rlim_max == 0) {
            report.limitLowered = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Whatever the program did at start runs before the limit becomes 0; a moment more
    // for the rest of its start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    report.limitRaisedAgain = prlimit(pid, RLIMIT_CORE, &unlimited, nullptr) == 0;
    kill(pid, SIGSEGV);
    int status = 0;
    waitpid(pid, &status, 0);
    report.dumped = WIFSIGNALED(status) && WCOREDUMP(status);
    return report;
}

void expectNoCoreDumpFrom(const std::string& program)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const std::string where = directory.path().toStdString();
    if (!crashStartedProgram({"/bin/sleep", "60"}, where, std::chrono::milliseconds(300)).dumped)
        GTEST_SKIP() << "this machine writes no core dumps";
    QDir(directory.path()).removeRecursively();
    QDir().mkpath(directory.path());

    const CrashReport report = crashStartedProgram({program}, where, std::chrono::seconds(60));
    EXPECT_TRUE(report.limitLowered);
    // Where the limit could be raised again (with the privilege to), no dump also shows
    // that the program is not dumpable; elsewhere the limit alone stops it.
    EXPECT_FALSE(report.dumped) << (report.limitRaisedAgain ? "the program is still dumpable" : "");
    EXPECT_TRUE(QDir(directory.path()).entryList(QDir::Files).isEmpty());
}

} // namespace common::testing
