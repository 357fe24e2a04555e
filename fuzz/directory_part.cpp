// The directory part of an arbitrary command-line path: a PathError is the only failure
// allowed, and the directory is always the start of the path.
#include "gitrun/directory_part.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QString directory = gitrun::directoryPart(path);
        qsizetype start = 0;
        while (start < path.size() && path[start] == u' ')
            ++start;
        if (!QStringView(path).mid(start).startsWith(directory))
            std::abort();
    } catch (const gitrun::PathError&) {
    }
    return 0;
}
