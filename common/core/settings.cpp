#include "common/core/settings.h"

#include "common/core/system_codepage.h"

#include <QtGlobal>

namespace common {

const std::string& ansiCodePageName()
{
    static const std::string name = [] {
        const QByteArray value = qgetenv("ANSI_CODEPAGE").trimmed();
        return value.isEmpty() ? systemCodePageName() : value.toStdString();
    }();
    return name;
}

const QString& caBundlePath()
{
    static const QString path = qEnvironmentVariable("CURL_CA_BUNDLE");
    return path;
}

std::chrono::minutes migrationTimeLimit()
{
    static const std::chrono::minutes limit = [] {
        bool number = false;
        const int minutes = qEnvironmentVariable("REPODESK_MIGRATE_MINUTES").trimmed().toInt(&number);
        return std::chrono::minutes(number && minutes > 0 ? minutes : 60);
    }();
    return limit;
}

} // namespace common
