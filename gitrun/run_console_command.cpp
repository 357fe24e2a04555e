// The text form: the same run as the byte form, with the ANSI code page at both edges.
#include "gitrun/run_console_command.h"

#include "common/codepage.h"

#include <cstring>

namespace gitrun
{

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
