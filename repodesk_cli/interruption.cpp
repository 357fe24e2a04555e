#include "repodesk_cli/interruption.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace repodesk::cli {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

void onInterrupt(int)
{
    // SA_RESETHAND has put the default action back: a second Ctrl-C ends the program.
    interrupted = true;
    const char text[] = "\r\033[Krepodesk-cli: stopping after the requests in flight; Ctrl-C again ends it at once\n";
    (void)!::write(STDERR_FILENO, text, sizeof text - 1);
}

} // namespace

Interruption::Interruption()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a read from the terminal (the delete confirmation) ends at the signal.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

Interruption::~Interruption()
{
    signal(SIGINT, SIG_DFL);
}

bool Interruption::happened()
{
    return interrupted;
}

} // namespace repodesk::cli
