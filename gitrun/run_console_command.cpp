// Both forms of the waiting runner, on the platform's ConsoleProcess.
#include "gitrun/run_console_command.h"

#include "common/core/codepage.h"

#include <cstring>
#include <vector>

namespace gitrun {

void RunStop::stop()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // A child that ignored the first request is killed by the next.
    if (running_)
        running_->stop(stopped_);
    stopped_ = true;
}

bool RunStop::stopped() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

// The child may be stopped while its output is read; never once it is being waited for,
// when the system may give its number to another process.
class StopScope {
public:
    StopScope(RunStop* stop, ConsoleProcess& process) : stop_(stop)
    {
        if (!stop_)
            return;
        const std::lock_guard<std::mutex> lock(stop_->mutex_);
        stop_->running_ = &process;
        if (stop_->stopped_)
            process.stop(false);
    }
    ~StopScope()
    {
        if (!stop_)
            return;
        const std::lock_guard<std::mutex> lock(stop_->mutex_);
        stop_->running_ = nullptr;
    }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    RunStop* stop_;
};

std::string RunConsoleCommand(const std::string& commandName, const std::string& argumentText, int32_t& exitCode,
                              const EnvironmentEntries& extraEnvironment, RunStop* stop, const LeftOut& leftOut)
{
    const std::unique_ptr<ConsoleProcess> process =
        ConsoleProcess::start(commandName + " " + argumentText, extraEnvironment, leftOut);
    if (!process)
        return {};
    // Reads as large as the pipe, so a busy machine switches seldom between git and this process.
    std::vector<char> buffer(1024 * 1024);
    std::string output;
    {
        const StopScope stoppable(stop, *process);
        while (const size_t count = process->read(buffer.data(), buffer.size()))
            output.append(buffer.data(), count);
    }
    if (!process->finish(exitCode))
        return {};
    return output;
}

QString RunConsoleCommand(const QString& commandName, const QString& argumentText, int32_t& exitCode,
                          const EnvironmentEntries& extraEnvironment, RunStop* stop, const LeftOut& leftOut)
{
    const common::CodePage& codePage = common::CodePage::ansi();
    const std::string output = RunConsoleCommand(codePage.fromUnicode(commandName), codePage.fromUnicode(argumentText),
                                                 exitCode, extraEnvironment, stop, leftOut);
    // The text ends at the first zero byte, as a zero-terminated string would.
    return codePage.toUnicode(std::string_view(output.c_str(), std::strlen(output.c_str())));
}

} // namespace gitrun
