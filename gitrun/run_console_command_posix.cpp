// The byte form on POSIX: posix_spawnp (program found on PATH, no shell) in a session of its
// own, so the child has no controlling terminal and cannot prompt on one; standard output and
// standard error share one pipe, so their bytes stay in the order written; standard input is
// /dev/null. The pipe is read to its end while the child runs (a child that fills the pipe
// would otherwise wait for ever), then the child is reaped.
#include "gitrun/run_console_command.h"

#include "gitrun/command_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace gitrun
{
namespace
{

// git's output can run to hundreds of megabytes. A pipe of 1 MiB (the unprivileged maximum;
// the default is 64 KiB) and reads as large let git write on while this process waits for
// its turn on a busy machine, with far fewer switches between the two. How much a read
// returns changes nothing in the result.
constexpr int pipeSize = 1024 * 1024;
constexpr size_t readChunkSize = 1024 * 1024;

void reportFailure(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
}

// Pipe ends below 3 (a program started with its standard streams closed) would be overwritten
// by the child's own standard streams; move them above.
bool moveAboveStandardStreams(int& fd)
{
    if (fd > 2)
        return true;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    close(fd);
    fd = moved;
    return true;
}

struct CapturePipe {
    int readEnd = -1;
    int writeEnd = -1;

    // Close-on-exec, so that no other child of this program inherits the ends.
    bool open()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        readEnd = ends[0];
        writeEnd = ends[1];
        fcntl(writeEnd, F_SETPIPE_SZ, pipeSize); // a smaller pipe only costs speed
        return moveAboveStandardStreams(readEnd) && moveAboveStandardStreams(writeEnd);
    }
    ~CapturePipe()
    {
        if (readEnd >= 0)
            close(readEnd);
        if (writeEnd >= 0)
            close(writeEnd);
    }
    static bool closeEnd(int& fd)
    {
        const int rc = close(fd);
        fd = -1;
        return rc == 0 || errno == EINTR; // after EINTR Linux has closed the descriptor
    }
};

// What the child starts with: the pipe as standard output and error, /dev/null as input,
// default signal handling and an empty signal mask, a session of its own.
class SpawnSetup
{
  public:
    SpawnSetup() = default;
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup()
    {
        if (actionsReady_)
            posix_spawn_file_actions_destroy(&actions_);
        if (attributesReady_)
            posix_spawnattr_destroy(&attributes_);
    }

    bool prepare(const CapturePipe& pipe)
    {
        actionsReady_ = posix_spawn_file_actions_init(&actions_) == 0;
        attributesReady_ = actionsReady_ && posix_spawnattr_init(&attributes_) == 0;
        if (!attributesReady_)
            return false;
        sigset_t noSignals;
        sigset_t defaultSignals;
        sigemptyset(&noSignals);
        sigemptyset(&defaultSignals);
        sigaddset(&defaultSignals, SIGPIPE); // an ignored SIGPIPE would survive exec
        return posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_adddup2(&actions_, pipe.writeEnd, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_adddup2(&actions_, pipe.writeEnd, STDERR_FILENO) == 0 &&
               posix_spawnattr_setsigmask(&attributes_, &noSignals) == 0 &&
               posix_spawnattr_setsigdefault(&attributes_, &defaultSignals) == 0 &&
               posix_spawnattr_setflags(&attributes_,
                                        POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    bool actionsReady_ = false;
    bool attributesReady_ = false;
};

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The inherited environment with the extra entries in place of same-named ones.
std::vector<std::string> childEnvironment(const EnvironmentEntries& extraEnvironment)
{
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string inherited = *entry;
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || nameOf(extra) == nameOf(inherited);
        if (!replaced)
            entries.push_back(inherited);
    }
    entries.insert(entries.end(), extraEnvironment.begin(), extraEnvironment.end());
    return entries;
}

// Exit codes are 0 to 255; a child ended by signal N gives 128 + N, as the shells report it.
int32_t exitCodeOf(int waitStatus)
{
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

bool waitForEnd(pid_t child, int& waitStatus)
{
    for (;;) {
        if (waitpid(child, &waitStatus, 0) == child)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void readToEnd(int fd, std::string& output)
{
    std::vector<char> buffer(readChunkSize);
    for (;;) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count > 0)
            output.append(buffer.data(), static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            return;
    }
}

// After a failure once the child runs: without a reader the child ends on its next write,
// and reaping it leaves no zombie behind.
void abandon(pid_t child, CapturePipe& pipe, const char* message)
{
    reportFailure(message);
    if (pipe.readEnd >= 0)
        CapturePipe::closeEnd(pipe.readEnd);
    int waitStatus = 0;
    waitForEnd(child, waitStatus);
}

} // namespace

std::string RunConsoleCommand(const std::string& commandName, const std::string& argumentText, int32_t& exitCode,
                              const EnvironmentEntries& extraEnvironment)
{
    std::vector<std::string> words = splitCommandLine(commandName + " " + argumentText);
    std::vector<char*> argv = pointersTo(words);
    std::vector<std::string> environment = childEnvironment(extraEnvironment);
    std::vector<char*> envp = pointersTo(environment);

    CapturePipe pipe;
    if (!pipe.open()) {
        reportFailure("CreatePipe is Error!");
        return {};
    }
    SpawnSetup setup;
    if (!setup.prepare(pipe)) {
        // The child's standard input (/dev/null) is part of what could not be set up.
        reportFailure("GetStdHandle is Error!");
        return {};
    }
    // glibc reports a program that cannot be started (not on PATH, not executable) here,
    // not as a child that ends with 127.
    pid_t child = 0;
    if (words.empty() || posix_spawnp(&child, words.front().c_str(), setup.actions(), setup.attributes(), argv.data(),
                                      envp.data()) != 0) {
        reportFailure("CreateProcess is Error!");
        return {};
    }

    if (!CapturePipe::closeEnd(pipe.writeEnd)) {
        abandon(child, pipe, "CloseHandle(write) is Error!");
        return {};
    }
    std::string output;
    readToEnd(pipe.readEnd, output);
    if (!CapturePipe::closeEnd(pipe.readEnd)) {
        abandon(child, pipe, "CloseHandle(read) is Error!");
        return {};
    }
    int waitStatus = 0;
    if (!waitForEnd(child, waitStatus)) {
        reportFailure("WaitResult:WAIT_FAILED");
        return {};
    }
    exitCode = exitCodeOf(waitStatus);
    return output;
}

} // namespace gitrun
