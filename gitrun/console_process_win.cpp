// The child process on Windows: CreateProcess (program found on the search path, the command
// line passed whole, as the child's own start-up code splits it) with no console window;
// standard output and standard error share one pipe, so their bytes stay in the order written;
// standard input is NUL. The child runs in a job object, so stop() ends it with everything it
// started.
#include "gitrun/console_process.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <utility>
#include <windows.h>

namespace gitrun {
namespace {

// As on Linux: a large pipe lets git write on while this process waits for its turn.
constexpr DWORD pipeSize = 1024 * 1024;

void reportFailure(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
}

struct Handle {
    HANDLE value = nullptr;

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    bool close()
    {
        if (!value || value == INVALID_HANDLE_VALUE)
            return true;
        const bool closed = CloseHandle(std::exchange(value, nullptr)) != 0;
        return closed;
    }
};

std::wstring widened(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string narrowed(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// The inherited environment without what leftOut picks, with the extra entries (UTF-8) in
// place of same-named ones (names compare without case, as Windows compares them), as one
// block of "NAME=value" strings.
std::wstring childEnvironment(const EnvironmentEntries& extraEnvironment, const LeftOut& leftOut)
{
    auto nameOf = [](const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); };
    std::vector<std::wstring> extras;
    for (const std::string& extra : extraEnvironment)
        extras.push_back(widened(extra));
    std::wstring block;
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* entry = inherited; entry && *entry; entry += std::wcslen(entry) + 1) {
        bool replaced = leftOut && leftOut(narrowed(nameOf(entry)));
        for (const std::wstring& extra : extras)
            replaced = replaced || _wcsicmp(nameOf(extra).c_str(), nameOf(entry).c_str()) == 0;
        if (!replaced)
            block.append(entry).push_back(L'\0');
    }
    if (inherited)
        FreeEnvironmentStringsW(inherited);
    for (const std::wstring& extra : extras)
        block.append(extra).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

} // namespace

struct ConsoleProcess::Platform {
    Handle process;
    Handle job;
    Handle readEnd;
    std::mutex mutex;
    bool waited = false;

    void stop()
    {
        const std::lock_guard lock(mutex);
        if (!waited)
            TerminateJobObject(job.value, 1);
    }

    // After a failure once the child runs: it is ended, so nothing is left behind.
    void abandon(const char* message)
    {
        reportFailure(message);
        stop();
        WaitForSingleObject(process.value, INFINITE);
    }
};

ConsoleProcess::ConsoleProcess(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}

ConsoleProcess::~ConsoleProcess() = default;

std::unique_ptr<ConsoleProcess> ConsoleProcess::start(const std::string& commandLine,
                                                      const EnvironmentEntries& extraEnvironment,
                                                      const LeftOut& leftOut)
{
    auto platform = std::make_unique<Platform>();
    // Only the ends the child needs are inheritable; the read end stays with this process.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle writeEnd;
    if (!CreatePipe(&platform->readEnd.value, &writeEnd.value, &inheritable, pipeSize) ||
        !SetHandleInformation(platform->readEnd.value, HANDLE_FLAG_INHERIT, 0)) {
        reportFailure("CreatePipe is Error!");
        return nullptr;
    }
    Handle input;
    input.value = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input.value == INVALID_HANDLE_VALUE) {
        reportFailure("GetStdHandle is Error!");
        return nullptr;
    }
    platform->job.value = CreateJobObjectA(nullptr, nullptr);
    if (!platform->job.value) {
        reportFailure("CreateProcess is Error!");
        return nullptr;
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.value;
    startup.hStdOutput = writeEnd.value;
    startup.hStdError = writeEnd.value;
    PROCESS_INFORMATION started{};
    std::string writableLine = commandLine;
    std::wstring environment = childEnvironment(extraEnvironment, leftOut);
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    if (commandLine.empty() || !CreateProcessA(nullptr, writableLine.data(), nullptr, nullptr, TRUE,
                                               CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                                               environment.data(), nullptr, &startup, &started)) {
        reportFailure("CreateProcess is Error!");
        return nullptr;
    }
    platform->process.value = started.hProcess;
    Handle thread;
    thread.value = started.hThread;
    if (!AssignProcessToJobObject(platform->job.value, started.hProcess)) {
        TerminateProcess(started.hProcess, 1);
        reportFailure("CreateProcess is Error!");
        return nullptr;
    }
    ResumeThread(thread.value);
    if (!thread.close()) {
        platform->abandon("CloseHandle(hThread) is Error!");
        return nullptr;
    }
    // Only the child, and whatever it starts, may hold the write end: the output ends when they close it.
    if (!writeEnd.close()) {
        platform->abandon("CloseHandle(write) is Error!");
        return nullptr;
    }
    return std::unique_ptr<ConsoleProcess>(new ConsoleProcess(std::move(platform)));
}

size_t ConsoleProcess::read(char* buffer, size_t capacity)
{
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(platform_->readEnd.value, buffer, DWORD(std::min<size_t>(capacity, MAXDWORD)), &count, nullptr))
            return 0; // the pipe is empty and every write end is closed, or the job was ended
        if (count > 0)
            return count;
    }
}

bool ConsoleProcess::finish(int32_t& exitCode)
{
    if (!platform_->readEnd.close()) {
        platform_->abandon("CloseHandle(read) is Error!");
        return false;
    }
    if (WaitForSingleObject(platform_->process.value, INFINITE) == WAIT_FAILED) {
        reportFailure("WaitResult:WAIT_FAILED");
        return false;
    }
    DWORD code = 0;
    GetExitCodeProcess(platform_->process.value, &code);
    {
        const std::lock_guard lock(platform_->mutex);
        platform_->waited = true;
    }
    exitCode = int32_t(code);
    return true;
}

// Windows has no request to end that a console-less child could act on: with or without
// force, the job is ended at once.
void ConsoleProcess::stop(bool)
{
    platform_->stop();
}

} // namespace gitrun
