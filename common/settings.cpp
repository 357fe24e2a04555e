#include "common/settings.h"

#include <QtGlobal>

namespace common {

const std::string& ansiCodePageName()
{
    static const std::string name = [] {
        const QByteArray value = qgetenv("ANSI_CODEPAGE").trimmed();
        return value.isEmpty() ? std::string("UTF-8") : value.toStdString();
    }();
    return name;
}

const QString& caBundlePath()
{
    static const QString path = qEnvironmentVariable("CURL_CA_BUNDLE");
    return path;
}

}  // namespace common
