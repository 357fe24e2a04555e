#include "gitrun/git_missing.h"

namespace gitrun {

QStringList gitCannotStartLines(const std::string& reason)
{
    return {QStringLiteral("git cannot be started: ") + QString::fromStdString(reason),
            QStringLiteral("git must be installed, in a folder of the search path (PATH)."),
            QStringLiteral("On Debian and Ubuntu:  sudo apt-get install git")};
}

} // namespace gitrun
