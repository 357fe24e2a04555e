#pragma once
// Builds a throw-away repository whose full patch log is large, quickly, with git fast-import.
#include <QString>

namespace bench {

// Creates a repository in directory (which must exist and be empty) whose "git log -p" writes
// at least logMegabytes megabytes: one commit per new file of about 50 kB of text lines.
// Returns false, with the reason on standard error, when git fails.
bool generateHistory(const QString& directory, int logMegabytes);

} // namespace bench
