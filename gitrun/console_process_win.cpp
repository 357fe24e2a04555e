// The child process on Windows: CreateProcess (the program's full path found on PATH by
// ourselves, the command line passed whole, as the child's own start-up code splits it) with
// no console window; standard output and standard error share one pipe, so their bytes stay in
// the order written; standard input is NUL. The child runs in a job object, so stop() ends it
// with everything it started.
#include "gitrun/console_process.h"

#include "gitrun/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <optional>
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

std::wstring widened(const std::string& text, UINT codePage = CP_UTF8)
{
    const int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(std::max(length, 0)), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string utf8(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

// The system's words for an error, without the final full stop and line end.
std::string systemMessage(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() && (std::iswspace(message.back()) || message.back() == L'.'))
        message.pop_back();
    return utf8(message);
}

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A drive and a separator (C:\tools) or a share (\\server\tools); tools, C:tools and \tools
// depend on the current directory or drive.
bool isAbsoluteFolder(const std::wstring& folder)
{
    if (folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' && isSeparator(folder[2]))
        return true;
    return folder.size() >= 3 && isSeparator(folder[0]) && isSeparator(folder[1]) && !isSeparator(folder[2]);
}

// The folders of PATH: separated by semicolons, a quoted stretch may hold one.
std::vector<std::wstring> pathFolders()
{
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(size, L'\0');
    path.resize(size > 0 ? GetEnvironmentVariableW(L"PATH", path.data(), size) : 0);
    std::vector<std::wstring> folders(1);
    bool quoted = false;
    for (const wchar_t c : path) {
        if (c == L'"')
            quoted = !quoted;
        else if (c == L';' && !quoted)
            folders.emplace_back();
        else
            folders.back().push_back(c);
    }
    return folders;
}

std::wstring exeFileName(const std::wstring& name)
{
    const bool hasExe = name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0;
    return hasExe ? name : name + L".exe";
}

// The program CreateProcess is to start. A name without a folder is looked for as <name>.exe in
// the absolute folders of PATH, in their order, and nowhere else: left to itself CreateProcess
// looks in this program's folder and in the current directory first, where a git.exe planted
// in a repository would run. Batch files are never taken: cmd.exe would read their arguments
// by rules of its own.
std::optional<std::wstring> programOnPath(const std::wstring& name)
{
    if (std::any_of(name.begin(), name.end(), [](wchar_t c) { return isSeparator(c) || c == L':'; }))
        return name; // a path the caller chose
    const std::wstring file = exeFileName(name);
    for (std::wstring folder : pathFolders()) {
        if (!isAbsoluteFolder(folder))
            continue;
        if (!isSeparator(folder.back()))
            folder.push_back(L'\\');
        const std::wstring candidate = folder + file;
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return candidate;
    }
    return std::nullopt;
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
        bool replaced = leftOut && leftOut(utf8(nameOf(entry)));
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
                                                      const LeftOut& leftOut, std::string* failure)
{
    auto failed = [failure](const char* message, std::string reason) {
        reportFailure(message);
        if (failure)
            *failure = std::move(reason);
        return nullptr;
    };
    const std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty())
        return failed("CreateProcess is Error!", "no program named");
    // The command line is in the ANSI code page, as CreateProcessA would read it.
    const std::wstring name = widened(words.front(), CP_ACP);
    const std::optional<std::wstring> program = programOnPath(name);
    if (!program)
        return failed("CreateProcess is Error!", "no " + utf8(exeFileName(name)) + " in any folder of PATH");

    auto platform = std::make_unique<Platform>();
    // Only the ends the child needs are inheritable; the read end stays with this process.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle writeEnd;
    if (!CreatePipe(&platform->readEnd.value, &writeEnd.value, &inheritable, pipeSize) ||
        !SetHandleInformation(platform->readEnd.value, HANDLE_FLAG_INHERIT, 0))
        return failed("CreatePipe is Error!", systemMessage(GetLastError()));
    Handle input;
    input.value = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input.value == INVALID_HANDLE_VALUE)
        return failed("GetStdHandle is Error!", systemMessage(GetLastError()));
    platform->job.value = CreateJobObjectA(nullptr, nullptr);
    if (!platform->job.value)
        return failed("CreateProcess is Error!", systemMessage(GetLastError()));

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.value;
    startup.hStdOutput = writeEnd.value;
    startup.hStdError = writeEnd.value;
    PROCESS_INFORMATION started{};
    std::wstring writableLine = widened(commandLine, CP_ACP);
    std::wstring environment = childEnvironment(extraEnvironment, leftOut);
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    if (!CreateProcessW(program->c_str(), writableLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                        &startup, &started))
        return failed("CreateProcess is Error!", systemMessage(GetLastError()));
    platform->process.value = started.hProcess;
    Handle thread;
    thread.value = started.hThread;
    if (!AssignProcessToJobObject(platform->job.value, started.hProcess)) {
        const DWORD error = GetLastError();
        TerminateProcess(started.hProcess, 1);
        return failed("CreateProcess is Error!", systemMessage(error));
    }
    ResumeThread(thread.value);
    // After the start the child is ended again, so nothing is left behind.
    auto abandoned = [&](const char* message) {
        const DWORD error = GetLastError();
        platform->abandon(message);
        if (failure)
            *failure = systemMessage(error);
        return nullptr;
    };
    if (!thread.close())
        return abandoned("CloseHandle(hThread) is Error!");
    // Only the child, and whatever it starts, may hold the write end: the output ends when they close it.
    if (!writeEnd.close())
        return abandoned("CloseHandle(write) is Error!");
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
