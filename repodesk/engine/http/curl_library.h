#pragma once
// libcurl's functions that the HTTP clients call, taken from the library loaded at the first
// request instead of at the program's start: libcurl and the libraries it needs in turn (tens of
// them on Linux) would otherwise be loaded before the first window of every start.
#include <QString>
#include <curl/curl.h>

namespace repodesk {

struct CurlLibrary {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_reset) easyReset;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
};

// The system's libcurl, loaded and initialised once, at the first call. Throws
// HttpTransportError, saying which library, when it cannot be loaded or lacks a function.
const CurlLibrary& curlLibrary();

// The library file of that name loaded, its functions resolved (not initialised).
CurlLibrary loadCurlLibrary(const QString& fileName);

} // namespace repodesk
