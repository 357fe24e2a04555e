#include "gitrun/git_missing.h"

namespace gitrun {

// A program's PATH is the one it was started with: a git installed meanwhile needs a new start.
QStringList gitCannotStartLines(const std::string& reason)
{
    return {QStringLiteral("git cannot be started: ") + QString::fromStdString(reason),
            QStringLiteral("Install Git for Windows from https://git-scm.com/download/win"),
            QStringLiteral("with git on PATH (its installer's default), then start this program again.")};
}

} // namespace gitrun
