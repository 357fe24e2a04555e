#pragma once
// Runs one console program to its end, hidden, and hands back everything it wrote to its
// standard output and standard error (one stream, in the order written) with its exit code.
// Failures are reported as one line on standard error and an empty result; exitCode is
// written only once the child's end has been observed. The window's thread waits meanwhile:
// the windows themselves use ConsoleRun, which hands the output over as it arrives.
#include "gitrun/console_process.h"

#include <QString>
#include <cstdint>
#include <string>

namespace gitrun
{

// Byte form: the command line is commandName, one blank, argumentText, split into words
// (blanks separate, double quotes group); the output bytes come back unchanged.
std::string RunConsoleCommand(const std::string& commandName, const std::string& argumentText, int32_t& exitCode,
                              const EnvironmentEntries& extraEnvironment = {});

// Text form: the command line is narrowed to the ANSI code page; the output is decoded from it,
// up to the first zero byte.
QString RunConsoleCommand(const QString& commandName, const QString& argumentText, int32_t& exitCode,
                          const EnvironmentEntries& extraEnvironment = {});

} // namespace gitrun
