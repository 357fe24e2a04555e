#include "gitrun/git_missing.h"

namespace gitrun {

// A program's PATH is the one it was started with: a git installed meanwhile needs a new start.
QStringList gitCannotStartLines(const std::string& reason)
{
    return {QStringLiteral("git cannot be started: ") + QString::fromStdString(reason),
            QStringLiteral("gitterm and pushbranch need Git for Windows (https://git-scm.com/download/win): install "
                           "it with git on PATH, as its installer does by default, then start this program again.")};
}

} // namespace gitrun
