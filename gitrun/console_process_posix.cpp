// The child process on POSIX: posix_spawnp (program found on PATH, no shell) in a session of
// its own, so the child has no controlling terminal and cannot prompt on one, and it leads a
// process group that stop() can end as a whole; standard output and standard error share one
// pipe, so their bytes stay in the order written; standard input is /dev/null.
#include "gitrun/console_process.h"

#include "gitrun/command_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace gitrun {
namespace {

// git's output can run to hundreds of megabytes. A pipe of 1 MiB (the unprivileged maximum;
// the default is 64 KiB) lets git write on while this process waits for its turn on a busy
// machine, with far fewer switches between the two.
constexpr int pipeSize = 1024 * 1024;

void reportFailure(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
}

// The system's words for an error number; strerror_r, since runs start on several threads.
std::string errorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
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

bool closeEnd(int& fd)
{
    if (fd < 0)
        return true;
    const int rc = close(fd);
    fd = -1;
    return rc == 0 || errno == EINTR; // after EINTR Linux has closed the descriptor
}

// Both ends close-on-exec, so that no other child of this program inherits them.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;

    bool open()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        readEnd = ends[0];
        writeEnd = ends[1];
        return moveAboveStandardStreams(readEnd) && moveAboveStandardStreams(writeEnd);
    }
    ~Pipe()
    {
        closeEnd(readEnd);
        closeEnd(writeEnd);
    }
};

// What the child starts with: the pipe as standard output and error, /dev/null as input,
// default signal handling and an empty signal mask, a session of its own.
class SpawnSetup {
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

    bool prepare(int outputEnd)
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
               posix_spawn_file_actions_adddup2(&actions_, outputEnd, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_adddup2(&actions_, outputEnd, STDERR_FILENO) == 0 &&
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

// The inherited environment without what leftOut picks, with the extra entries in place of
// same-named ones.
std::vector<std::string> childEnvironment(const EnvironmentEntries& extraEnvironment, const LeftOut& leftOut)
{
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string inherited = *entry;
        bool replaced = leftOut && leftOut(nameOf(inherited));
        for (const std::string& extra : extraEnvironment)
            replaced = replaced || nameOf(extra) == nameOf(inherited);
        if (!replaced)
            entries.push_back(inherited);
    }
    entries.insert(entries.end(), extraEnvironment.begin(), extraEnvironment.end());
    return entries;
}

int32_t exitCodeOf(int waitStatus)
{
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

} // namespace

// The child is reaped under the mutex that stop() takes, so stop() never signals a process
// group whose number the system may already have given to another.
struct ConsoleProcess::Platform {
    pid_t child = 0;
    int readEnd = -1;
    Pipe wake; // written by a forced stop, so that a waiting read returns
    std::mutex mutex;
    bool reaped = false;

    ~Platform() { closeEnd(readEnd); }

    bool waitForEnd(int& waitStatus)
    {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0) {
            if (errno != EINTR)
                return false;
        }
        const std::lock_guard lock(mutex);
        reaped = waitpid(child, &waitStatus, 0) == child;
        return reaped;
    }

    // After a failure once the child runs: it is killed and reaped, so nothing is left behind.
    void abandon(const char* message)
    {
        reportFailure(message);
        stop(true);
        int waitStatus = 0;
        waitForEnd(waitStatus);
    }

    void stop(bool force)
    {
        const std::lock_guard lock(mutex);
        if (reaped)
            return;
        kill(-child, force ? SIGKILL : SIGTERM);
        if (force && wake.writeEnd >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = write(wake.writeEnd, &byte, 1);
        }
    }
};

ConsoleProcess::ConsoleProcess(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}

ConsoleProcess::~ConsoleProcess() = default;

std::unique_ptr<ConsoleProcess> ConsoleProcess::start(const std::string& commandLine,
                                                      const EnvironmentEntries& extraEnvironment,
                                                      const LeftOut& leftOut, std::string* failure)
{
    auto failed = [failure](const char* message, std::string reason) {
        reportFailure(message);
        if (failure)
            *failure = std::move(reason);
        return nullptr;
    };
    std::vector<std::string> words = splitCommandLine(commandLine);
    std::vector<char*> argv = pointersTo(words);
    std::vector<std::string> environment = childEnvironment(extraEnvironment, leftOut);
    std::vector<char*> envp = pointersTo(environment);

    auto platform = std::make_unique<Platform>();
    Pipe output;
    if (!output.open() || !platform->wake.open())
        return failed("CreatePipe is Error!", errorText(errno));
    fcntl(output.writeEnd, F_SETPIPE_SZ, pipeSize); // a smaller pipe only costs speed
    SpawnSetup setup;
    // The child's standard input (/dev/null) is part of what could not be set up.
    if (!setup.prepare(output.writeEnd))
        return failed("GetStdHandle is Error!", "the child's standard streams could not be set up");
    if (words.empty())
        return failed("CreateProcess is Error!", "no program named");
    // glibc reports a program that cannot be started (not on PATH, not executable) here,
    // not as a child that ends with 127.
    if (const int error = posix_spawnp(&platform->child, words.front().c_str(), setup.actions(), setup.attributes(),
                                       argv.data(), envp.data()))
        return failed("CreateProcess is Error!", errorText(error));
    platform->readEnd = std::exchange(output.readEnd, -1);
    // Only the child, and whatever it starts, may hold the write end: the output ends when they close it.
    if (!closeEnd(output.writeEnd)) {
        const int error = errno;
        platform->abandon("CloseHandle(write) is Error!");
        if (failure)
            *failure = errorText(error);
        return nullptr;
    }
    return std::unique_ptr<ConsoleProcess>(new ConsoleProcess(std::move(platform)));
}

size_t ConsoleProcess::read(char* buffer, size_t capacity)
{
    pollfd watched[] = {{platform_->readEnd, POLLIN, 0}, {platform_->wake.readEnd, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (watched[1].revents != 0)
            return 0; // a forced stop: what is left in the pipe no longer matters
        const ssize_t count = ::read(platform_->readEnd, buffer, capacity);
        if (count > 0)
            return static_cast<size_t>(count);
        if (count == 0 || (errno != EINTR && errno != EAGAIN))
            return 0;
    }
}

bool ConsoleProcess::finish(int32_t& exitCode)
{
    if (!closeEnd(platform_->readEnd)) {
        platform_->abandon("CloseHandle(read) is Error!");
        return false;
    }
    int waitStatus = 0;
    if (!platform_->waitForEnd(waitStatus)) {
        reportFailure("WaitResult:WAIT_FAILED");
        return false;
    }
    exitCode = exitCodeOf(waitStatus);
    return true;
}

void ConsoleProcess::stop(bool force)
{
    platform_->stop(force);
}

} // namespace gitrun
