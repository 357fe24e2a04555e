#include "gitrun/git_missing.h"

namespace gitrun {

QStringList gitCannotStartLines(const std::string& reason)
{
    return {QStringLiteral("git cannot be started: ") + QString::fromStdString(reason),
            QStringLiteral("gitterm and pushbranch need git on the search path (PATH): install it, on Debian and "
                           "Ubuntu with  sudo apt-get install git")};
}

} // namespace gitrun
