#pragma once
// The system's own 8-bit code page, the default of the ANSI_CODEPAGE setting.
#include <string>

namespace common {

// A code page name as CodePage takes it: "UTF-8" on Linux, the active ANSI code page
// ("CP1252", "CP932" ...) on Windows.
std::string systemCodePageName();

} // namespace common
