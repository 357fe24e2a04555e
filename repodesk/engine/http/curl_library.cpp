#include "repodesk/engine/http/curl_library.h"

#include "repodesk/engine/http/http_client.h"

#include <QCoreApplication>
#include <QLibrary>
#include <string>

namespace repodesk {
namespace {

// The file with libcurl's ABI version as the system's package installs it; on Windows the one
// the installer puts beside the program, never one from the current folder.
QString curlFileName()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libcurl-4.dll");
#else
    return QStringLiteral("libcurl.so.4");
#endif
}

template <typename Function> void resolve(QLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        throw HttpTransportError("Cannot use " + library.fileName().toStdString() + ": it has no " + name);
}

CurlLibrary loadedAndInitialised()
{
    const QString fileName = curlFileName();
    const CurlLibrary curl = loadCurlLibrary(fileName);
    if (curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw HttpTransportError("Cannot initialise " + fileName.toStdString());
    return curl;
}

} // namespace

CurlLibrary loadCurlLibrary(const QString& fileName)
{
    // Never unloaded: the handles and callbacks live as long as the program.
    QLibrary library(fileName);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        throw HttpTransportError(library.errorString().toStdString()); // names the file and why
    CurlLibrary curl{};
    resolve(library, "curl_global_init", curl.globalInit);
    resolve(library, "curl_easy_init", curl.easyInit);
    resolve(library, "curl_easy_cleanup", curl.easyCleanup);
    resolve(library, "curl_easy_reset", curl.easyReset);
    resolve(library, "curl_easy_setopt", curl.easySetopt);
    resolve(library, "curl_easy_perform", curl.easyPerform);
    resolve(library, "curl_easy_getinfo", curl.easyGetinfo);
    resolve(library, "curl_easy_strerror", curl.easyStrerror);
    resolve(library, "curl_slist_append", curl.slistAppend);
    resolve(library, "curl_slist_free_all", curl.slistFreeAll);
    return curl;
}

const CurlLibrary& curlLibrary()
{
    // A failed load throws out of the initialisation, so the next request tries again.
    static const CurlLibrary curl = loadedAndInitialised();
    return curl;
}

} // namespace repodesk
