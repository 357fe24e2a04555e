// The word splitter on an arbitrary command line: quotes only group, so no word keeps one.
#include "gitrun/command_line.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    for (const std::string& word : gitrun::splitCommandLine(line)) {
        if (word.find('"') != std::string::npos)
            std::abort();
    }
    return 0;
}
