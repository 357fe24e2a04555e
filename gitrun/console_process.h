#pragma once
// One child process whose standard output and standard error share one pipe: the platform's
// part of the runner, behind which everything else is the same on every platform.
// console_process_posix.cpp implements it with posix_spawnp, console_process_win.cpp with
// CreatePipe, CreateProcess and a job object for stop.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gitrun {

// Entries "NAME=value" added to the inherited environment of the child, replacing an
// inherited entry of the same name (for example credentials that must not appear on the
// command line, or GIT_TERMINAL_PROMPT=0).
using EnvironmentEntries = std::vector<std::string>;

// Picks, by name (as the platform spells it), the inherited variables that the child must
// not get; an empty one leaves it all of them.
using LeftOut = std::function<bool(std::string_view name)>;

class ConsoleProcess {
public:
    // Starts the command line hidden, in the current directory: its words (blanks separate,
    // double quotes group) are the arguments, the first names the program, found on the search
    // path (on Windows as <name>.exe, in the absolute folders of PATH only). Its environment is
    // the inherited one without what leftOut picks, with the extra entries. Failures write the
    // runner's one-line message to standard error and give null; failure, when given, then says
    // why in the system's words (UTF-8), such as "No such file or directory".
    static std::unique_ptr<ConsoleProcess> start(const std::string& commandLine,
                                                 const EnvironmentEntries& extraEnvironment,
                                                 const LeftOut& leftOut = {}, std::string* failure = nullptr);
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    // Waits for output and reads at most capacity bytes of it. Returns 0 at its end: when the
    // child and everything it started have closed the pipe, or after a forced stop.
    size_t read(char* buffer, size_t capacity);

    // After the end of the output: closes the pipe and waits for the child's end. On failure
    // writes the runner's message to standard error, leaves exitCode and returns false.
    // Exit codes are 0 to 255; a child ended by signal N gives 128 + N, as the shells say.
    bool finish(int32_t& exitCode);

    // From any thread, while the child has not been waited for: ends the child and every
    // process of its group. Without force they are asked to end and may clean up first (git
    // removes its lock files); with force they are killed and reading stops at once.
    void stop(bool force);

    struct Platform;

private:
    explicit ConsoleProcess(std::unique_ptr<Platform> platform);
    std::unique_ptr<Platform> platform_;
};

} // namespace gitrun
