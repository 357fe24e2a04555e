#pragma once
// Tells whether a program leaves a core dump when it crashes: it is started with core
// dumps allowed, given time to forbid them itself, and then killed by SIGSEGV.
#include <chrono>
#include <string>
#include <vector>

namespace common::testing {

struct CrashReport {
    bool limitLowered = false;     // its core size limit became 0 within the wait
    bool limitRaisedAgain = false; // the test raised it again, so only the not-dumpable mark could stop a dump
    bool dumped = false;           // the kernel wrote a core when SIGSEGV ended it
};

// Runs argv (argv[0] a path) in directory with the soft core limit raised to the hard one.
// After the wait (or as soon as the limit is 0) the limit is raised to unlimited where
// the test may (root), and the program is killed by SIGSEGV.
CrashReport crashStartedProgram(const std::vector<std::string>& argv, const std::string& directory,
                                std::chrono::milliseconds wait);

// The test of a program that holds secrets: started offscreen, it forbids core dumps
// itself, and killed by SIGSEGV it leaves none. Skipped where even a program that
// forbids nothing leaves no core.
void expectNoCoreDumpFrom(const std::string& program);

} // namespace common::testing
