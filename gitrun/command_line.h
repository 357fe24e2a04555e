#pragma once
// Splitting one command-line text into the words of an argument vector, for platforms
// that start a program from a vector rather than from a single text.
#include <string>
#include <vector>

namespace gitrun {

// Blanks (space, tab) separate words; double quotes group a stretch holding blanks into
// its word and are themselves dropped, so "" gives an empty word.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

} // namespace gitrun
