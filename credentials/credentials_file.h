#pragma once
// The credentials file as a list of text lines: byte-order marks, CR/LF/CRLF line
// ends, comment lines, 5-line records.
#include "common/core/codepage.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace credentials {

// A file that cannot be read or written, or is not a text file; the message names
// the file and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every line of the file. A byte-order mark (UTF-8, UTF-16LE, UTF-16BE) selects the
// encoding; without one the file is in codePage. The file must pass openForReading's checks
// (file_access.h): a regular file that no other user may change.
QStringList readLines(const QString& path, const common::CodePage& codePage = common::CodePage::ansi());

// The lines without the comment lines (first character "#").
QStringList withoutComments(const QStringList& lines);

// Number of whole 5-line records.
inline int recordCount(const QStringList& lines)
{
    return static_cast<int>(lines.size() / 5);
}

// Writes each line followed by CR LF in codePage, through a temporary file beside
// path that then replaces it, so a failed write leaves the previous file whole. The
// file is readable and writable by its owner only (mode 0600).
void writeLinesAtomically(const QString& path, const QStringList& lines,
                          const common::CodePage& codePage = common::CodePage::ansi());

} // namespace credentials
