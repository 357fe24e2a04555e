// Placeholder until the file reader lands.
#include "credentials/credentials_file.h"

namespace credentials {

QStringList readLines(const QString&, const common::CodePage&) { return {}; }
QStringList withoutComments(const QStringList& lines) { return lines; }
void writeLinesAtomically(const QString&, const QStringList&, const common::CodePage&) {}

}  // namespace credentials
