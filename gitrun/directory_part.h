#pragma once
// The directory part of a path given on a command line. The git tools take the path of
// a file inside a repository and work in the directory that holds it.
#include <QString>
#include <stdexcept>

namespace gitrun {

class PathError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Text before the last separator (backslash or slash), keeping a root's own separator
// ("C:\README.md" gives "C:\", "/README.md" gives "/"); a root alone gives an empty text.
// Drive letters ("C:") and UNC roots ("\\server\share") count as roots.
// Throws PathError for an argument that is empty or blank after trimming, or holds
// characters not allowed in a path (codes 0 to 31, ", <, >, |).
QString directoryPart(const QString& path);

} // namespace gitrun
