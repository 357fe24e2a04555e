// Both forms of the waiting runner, on the platform's ConsoleProcess.
#include "gitrun/run_console_command.h"

#include "common/codepage.h"

#include <cstring>
#include <vector>

namespace gitrun
{

std::string RunConsoleCommand(const std::string& commandName, const std::string& argumentText, int32_t& exitCode,
                              const EnvironmentEntries& extraEnvironment)
{
    const std::unique_ptr<ConsoleProcess> process =
        ConsoleProcess::start(commandName + " " + argumentText, extraEnvironment);
    if (!process)
        return {};
    // Reads as large as the pipe, so a busy machine switches seldom between git and this process.
    std::vector<char> buffer(1024 * 1024);
    std::string output;
    while (const size_t count = process->read(buffer.data(), buffer.size()))
        output.append(buffer.data(), count);
    if (!process->finish(exitCode))
        return {};
    return output;
}

QString RunConsoleCommand(const QString& commandName, const QString& argumentText, int32_t& exitCode,
                          const EnvironmentEntries& extraEnvironment)
{
    const common::CodePage& codePage = common::CodePage::ansi();
    const std::string output = RunConsoleCommand(codePage.fromUnicode(commandName), codePage.fromUnicode(argumentText),
                                                 exitCode, extraEnvironment);
    // The text ends at the first zero byte, as a zero-terminated string would.
    return codePage.toUnicode(std::string_view(output.c_str(), std::strlen(output.c_str())));
}

} // namespace gitrun
