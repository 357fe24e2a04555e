#pragma once
// Whether a credentials file may be read. It must be a regular file: a named pipe would hold
// the start-up for ever. Where the file system keeps Unix modes and owners, no other user may
// change it or the folder that holds it, since whoever can write it can send its tokens to a
// server of their own (ssh refuses such keys too); that others may read it is only said. On
// file systems without modes of their own (FAT, exFAT, NTFS, network shares) and on Windows only
// the first rule applies.
#include <QFile>
#include <QString>

namespace credentials {

// The path as messages show it: absolute, with the platform's separators.
QString shownPath(const QString& path);

// Opens path for reading into file. Raises FileError, naming the file and the reason, when it
// cannot be opened, is not a regular file, or other users may change it or its folder (the
// message names the mode and the command that mends it).
void openForReading(QFile& file, const QString& path);

// A warning line when other users may read the file (naming the mode and the command that
// mends it); empty when they may not, or the file system keeps no modes.
QString readersWarning(const QString& path);

#ifndef _WIN32
// Whether files on a file system of this type (statfs's f_type) carry modes and owners of
// their own; FAT, exFAT, NTFS, network shares and the like show modes made up at mount time.
bool keepsUnixModes(long fileSystemType);
#endif

} // namespace credentials
