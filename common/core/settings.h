#pragma once
// The suite's settings, environment variables read once on first use.
#include <QString>
#include <chrono>
#include <string>

namespace common {

// ANSI_CODEPAGE: the name of the 8-bit code page that stands for the Windows system
// code page (credentials files, cipher text, git output), such as "CP1252". Default:
// the system's own (UTF-8 on Linux).
const std::string& ansiCodePageName();

// CURL_CA_BUNDLE: a CA bundle used in place of the system's; empty when unset.
const QString& caBundlePath();

// REPODESK_MIGRATE_MINUTES: how long repodesk waits for gitea's answer to a migration,
// which comes only once the server has cloned the repository. A whole number of
// minutes from 1; default 60.
std::chrono::minutes migrationTimeLimit();

} // namespace common
