#pragma once
// The suite's two settings, both environment variables read once on first use.
#include <QString>
#include <string>

namespace common {

// ANSI_CODEPAGE: iconv name of the 8-bit code page that stands for the Windows
// system code page (credentials files, cipher text, git output). Default UTF-8.
const std::string& ansiCodePageName();

// CURL_CA_BUNDLE: a CA bundle used in place of the system's; empty when unset.
const QString& caBundlePath();

}  // namespace common
