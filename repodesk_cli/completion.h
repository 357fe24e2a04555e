#pragma once
// repodesk-cli's shell completion: its subcommands, their options and the completion
// subcommand's shells, as a script for bash, zsh or fish. Account labels are not offered:
// reading them could ask for the key of an enciphered file in the middle of a completion.
#include <QString>

#include <vector>

namespace repodesk::cli {

struct CompletedOption {
    const char* name;  // "--json"
    const char* value; // what it takes ("TEXT"); nullptr: a flag
    const char* what;
};

struct CompletedSubcommand {
    const char* name;
    const char* what;
    std::vector<CompletedOption> options;  // besides the program's own (--key-stdin ...)
    std::vector<const char*> operandWords; // the words an operand may be; none: free text
    bool takesProgramOptions = true;       // --key-stdin, --quiet, --verbose
};

// What the scripts offer: the subcommands in the order of the usage, and the options every
// subcommand that reads the credentials file takes.
const std::vector<CompletedSubcommand>& completedSubcommands();
const std::vector<CompletedOption>& programOptions();

// shell: "bash", "zsh" or "fish".
QString completionScript(const QString& shell);

} // namespace repodesk::cli
