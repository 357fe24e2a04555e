#pragma once
// What gitterm and pushbranch show in place of git's output when git cannot be started: the
// reason and, for this platform, how to get git.
#include <QStringList>
#include <string>

namespace gitrun {

// reason: why the runner could not start git (ConsoleRun::startFailure), UTF-8.
QStringList gitCannotStartLines(const std::string& reason);

} // namespace gitrun
