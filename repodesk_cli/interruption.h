#pragma once
// Ctrl-C while an operation runs: the first one stops it as the window's Cancel does (no
// request is sent after those in flight, a rate limit's wait ends at once, a running git is
// asked to end) and the program then ends with exit code 1; a second one ends it at once.
namespace repodesk::cli {

class Interruption {
public:
    // Catches SIGINT while it lives; the default action comes back afterwards.
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // A first Ctrl-C came.
    static bool happened();
};

} // namespace repodesk::cli
