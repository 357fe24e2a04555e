#pragma once
// The measurements of the git output benchmark, each run in a process of its own so that
// its peak memory is its own. A job prints one line of figures, name=value separated by blanks.
#include <QString>

namespace bench {

// The runner's waiting form: "git log -p" read into one string.
int runWaitingCapture();
// The runner's live form: the same read on its reader thread and handed to the event loop,
// which keeps it as the output view does (bytes in blocks, a line index).
int runLiveCapture(int argc, char** argv);
// gitterm: Enter in Edit1 with "log -p" until Label2 shows the exit code, the window shown
// (offscreen); also the time to the first full screen and the longest stall of the event loop.
int runGitterm(int argc, char** argv);

} // namespace bench
