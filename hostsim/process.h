#pragma once
// Runs a program (no shell) with some input and collects its output; used for git.
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

struct ProcessResult {
    int exitCode = -1; // -1 when it could not start or ended by a signal
    std::string out;
    std::string err;
};

// `environment` adds to (or replaces in) this process's environment, less its GIT_* variables:
// the simulator stands for servers, whose git never sees what a client's environment says.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = {},
                         const std::vector<std::pair<std::string, std::string>>& environment = {});

} // namespace hostsim
