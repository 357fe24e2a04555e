// The credentials file's checks on Windows: only that it is a regular file. Its folders are
// the user's by their access lists, and NTFS keeps no Unix modes to compare.
#include "credentials/file_access.h"

#include "credentials/credentials_file.h"

#include <QFileInfo>

namespace credentials {

void openForReading(QFile& file, const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw FileError(
            QStringLiteral("File \"%1\" is not a regular file but %2; credentials are read from "
                           "regular files only.")
                .arg(shownPath(path), info.isDir() ? QStringLiteral("a directory") : QStringLiteral("a special file"))
                .toStdString());
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(shownPath(path), file.errorString()).toStdString());
}

QString readersWarning(const QString&)
{
    return {};
}

} // namespace credentials
