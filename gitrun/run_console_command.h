#pragma once
// Runs one console program to its end, hidden, and hands back everything it wrote to its
// standard output and standard error (one stream, in the order written) with its exit code.
// Failures are reported as one line on standard error and an empty result; exitCode is
// written only once the child's end has been observed. The window's thread waits meanwhile:
// the windows themselves use ConsoleRun, which hands the output over as it arrives.
#include "gitrun/console_process.h"

#include <QString>
#include <cstdint>
#include <mutex>
#include <string>

namespace gitrun {

// Lets another thread end a waiting run: stop() ends the running child and its process
// group (asked to end, so git removes its lock files; killed at a further stop), and any
// run started with it later.
class RunStop {
public:
    void stop();
    bool stopped() const;

private:
    friend class StopScope;
    mutable std::mutex mutex_;
    ConsoleProcess* running_ = nullptr;
    bool stopped_ = false;
};

// Byte form: the command line is commandName, one blank, argumentText, split into words
// (blanks separate, double quotes group); the output bytes come back unchanged.
// stop, when given, can end the run from another thread; the exit code then says how it ended.
// leftOut picks inherited variables the child does not get (ConsoleProcess::start).
std::string RunConsoleCommand(const std::string& commandName, const std::string& argumentText, int32_t& exitCode,
                              const EnvironmentEntries& extraEnvironment = {}, RunStop* stop = nullptr,
                              const LeftOut& leftOut = {});

// Text form: the command line is narrowed to the ANSI code page; the output is decoded from it,
// up to the first zero byte.
QString RunConsoleCommand(const QString& commandName, const QString& argumentText, int32_t& exitCode,
                          const EnvironmentEntries& extraEnvironment = {}, RunStop* stop = nullptr,
                          const LeftOut& leftOut = {});

} // namespace gitrun
