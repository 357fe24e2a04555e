#pragma once
// A program that holds secrets (tokens, the credentials key) in clear text in its
// memory must not leave them in a crash dump.
namespace common {

// Sets the core file size limit to 0 (soft and hard) and marks the process as not
// dumpable, which also keeps other processes of the user from reading its memory.
// Called first thing in main(); both calls only lower what the process may do, so
// they do not fail for an unprivileged process.
void forbidCoreDumps();

} // namespace common
