// The credentials file's checks on POSIX: fstat on the opened file, so that what is checked is
// what is read, and stat on the folders that hold it.
#include "credentials/file_access.h"

#include "credentials/credentials_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace credentials {
namespace {

// "0666": the permission bits as chmod takes them.
QString modeText(mode_t mode)
{
    return QString::number(mode & 07777, 8).rightJustified(4, QLatin1Char('0'));
}

// The path as a shell word, for a command the message suggests.
QString shellWord(const QString& path)
{
    QString word = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    word.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("a special file");
}

bool keepsModes(const char* path)
{
    struct statfs fileSystem {};
    return statfs(path, &fileSystem) != 0 || keepsUnixModes(long(fileSystem.f_type));
}

bool ownersOwn(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

// Why others may change the file; empty when they may not.
QString fileRefusal(const QString& path, const struct stat& file)
{
    if (!ownersOwn(file.st_uid))
        return QStringLiteral("File \"%1\" belongs to another user (uid %2), who could send its tokens to a server of "
                              "theirs. \"sudo chown %3 %4\" mends it.")
            .arg(shownPath(path))
            .arg(file.st_uid)
            .arg(geteuid())
            .arg(shellWord(path));
    if (file.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("File \"%1\" may be changed by other users (mode %2), who could send its tokens to a "
                              "server of theirs. \"chmod go-w %3\" mends it.")
            .arg(shownPath(path), modeText(file.st_mode), shellWord(path));
    return {};
}

// Why others may put another file in the place of the file that folder holds; empty when they
// may not. A folder with the sticky bit (/tmp) lets nobody replace another's file.
QString folderRefusal(const QString& path, const QString& folder)
{
    struct stat status {};
    const QByteArray native = QFile::encodeName(folder);
    if (stat(native.constData(), &status) != 0 || !keepsModes(native.constData()))
        return {};
    if (!ownersOwn(status.st_uid))
        return QStringLiteral("The folder \"%1\" of file \"%2\" belongs to another user (uid %3), who could put a file "
                              "of theirs in its place. A folder of your own mends it.")
            .arg(shownPath(folder), shownPath(path))
            .arg(status.st_uid);
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        return QStringLiteral("The folder \"%1\" of file \"%2\" may be changed by other users (mode %3), who could put "
                              "a file of theirs in its place. \"chmod go-w %4\" mends it.")
            .arg(shownPath(folder), shownPath(path), modeText(status.st_mode), shellWord(folder));
    return {};
}

// The folder of the path as given and, for a link, the folder of the file it leads to.
QStringList foldersOf(const QString& path)
{
    QStringList folders{QFileInfo(path).absolutePath()};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && !folders.contains(QFileInfo(canonical).path()))
        folders << QFileInfo(canonical).path();
    return folders;
}

[[noreturn]] void refuse(int descriptor, const QString& message)
{
    if (descriptor >= 0)
        close(descriptor);
    throw FileError(message.toStdString());
}

} // namespace

bool keepsUnixModes(long fileSystemType)
{
    // The magic numbers of linux/magic.h and of the file systems' own sources.
    switch (fileSystemType) {
    case 0x4d44:     // FAT (msdos, vfat)
    case 0x2011bab0: // exFAT
    case 0x5346544e: // NTFS (ntfs, ntfs3)
    case 0x65735546: // FUSE: ntfs-3g, exfat-fuse and the like
    case 0x517b:     // SMB
    case 0xff534d42: // CIFS
    case 0xfe534d42: // SMB2
    case 0x01021997: // 9p: WSL's Windows drives
    case 0x786f4256: // VirtualBox shared folders
    case 0x9660:     // ISO 9660
    case 0x15013346: // UDF
        return false;
    default:
        return true;
    }
}

void openForReading(QFile& file, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Without waiting: opening a named pipe for reading would wait for a writer for ever.
    const int descriptor = open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    struct stat status {};
    // A socket cannot be opened at all: it is still told as what it is.
    const bool known = descriptor >= 0 ? fstat(descriptor, &status) == 0 : stat(native.constData(), &status) == 0;
    if (known && !S_ISREG(status.st_mode))
        refuse(descriptor, QStringLiteral("File \"%1\" is not a regular file but %2; credentials are read from "
                                          "regular files only.")
                               .arg(shownPath(path), kindOf(status.st_mode)));
    if (descriptor < 0 || !known)
        refuse(descriptor, QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(shownPath(path), qt_error_string(descriptor < 0 ? openError : errno)));
    struct statfs fileSystem {};
    if (fstatfs(descriptor, &fileSystem) != 0 || keepsUnixModes(long(fileSystem.f_type))) {
        if (const QString refusal = fileRefusal(path, status); !refusal.isEmpty())
            refuse(descriptor, refusal);
        for (const QString& folder : foldersOf(path))
            if (const QString refusal = folderRefusal(path, folder); !refusal.isEmpty())
                refuse(descriptor, refusal);
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        refuse(descriptor, QStringLiteral("Cannot open file \"%1\". %2").arg(shownPath(path), file.errorString()));
}

QString readersWarning(const QString& path)
{
    struct stat status {};
    const QByteArray native = QFile::encodeName(path);
    if (stat(native.constData(), &status) != 0 || !keepsModes(native.constData()) ||
        !(status.st_mode & (S_IRGRP | S_IROTH)))
        return {};
    return QStringLiteral("Other users may read \"%1\" (mode %2). \"chmod go-r %3\" keeps them out.")
        .arg(shownPath(path), modeText(status.st_mode), shellWord(path));
}

} // namespace credentials
