#pragma once
// A secret (a token, a password, a key) as windows and logs show it: one asterisk per
// character, so its length shows and its text never does.
#include <QString>

namespace common {

inline QString masked(const QString& secret)
{
    return QString(secret.size(), QLatin1Char('*'));
}

} // namespace common
