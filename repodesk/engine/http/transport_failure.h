#pragma once
// How the operations show a transport failure they catch: the log memo line
// "class name:message", or a message box holding only the class name.
#include "repodesk/engine/http/http_client.h"

#include <QString>

namespace repodesk {

inline QString transportFailureLine(const HttpTransportError& failure)
{
    return QString::fromUtf8(failure.className()) + QLatin1Char(':') + QString::fromUtf8(failure.what());
}

inline QString transportFailureClass(const HttpTransportError& failure)
{
    return QString::fromUtf8(failure.className());
}

} // namespace repodesk
