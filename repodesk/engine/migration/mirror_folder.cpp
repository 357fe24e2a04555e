#include "repodesk/engine/migration/mirror_folder.h"

#include "common/core/file_owner.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace repodesk {

namespace {

const QString kLockSuffix = QStringLiteral(".lock");
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// The names repodesk gives: copy-<16 hexadecimal digits>, and its lock beside it.
const QRegularExpression kCopyName(QStringLiteral("\\Acopy-[0-9a-f]{16}(\\.lock)?\\z"));

// A lock that counts as held only while the process that took it runs: a copy may take
// as long as git needs, so age never makes a lock stale.
std::unique_ptr<QLockFile> lockFor(const QString& folder)
{
    auto lock = std::make_unique<QLockFile>(folder + kLockSuffix);
    lock->setStaleLockTime(0);
    return lock;
}

bool isLink(const QFileInfo& info)
{
    return info.isSymLink() || info.isJunction();
}

// Why the folder cannot be repodesk's own; empty when it can, or does not exist yet. A link
// would lead the clean-up into a folder of the user's, another user's folder could hold
// anything that user put there.
QString notOurOwn(const QString& folder)
{
    const QFileInfo info(folder);
    if (isLink(info))
        return QStringLiteral("is a symbolic link");
    if (!info.exists())
        return {};
    if (!info.isDir())
        return QStringLiteral("is not a folder");
    if (!common::ownedByUser(info))
        return QStringLiteral("belongs to another user");
    return {};
}

// The folder of mirrors, only for the user; a null text when it cannot be made or is not
// repodesk's own (checked before it is made, so that no link is followed, and after).
QString ownerOnlyFolder(QString* error)
{
    const QString folder = MirrorFolder::location();
    for (const QString& own : {QFileInfo(folder).path(), folder}) {
        if (const QString why = notOurOwn(own); !why.isEmpty()) {
            *error = QStringLiteral("the folder %1 for the mirror %2").arg(QDir::toNativeSeparators(own), why);
            return {};
        }
    }
    if (!QDir().mkpath(folder) || !notOurOwn(folder).isEmpty() || !QFile::setPermissions(folder, kOwnerOnly)) {
        *error = QStringLiteral("cannot make the folder %1 for the mirror").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    return folder;
}

// An entry of the folder of mirrors that repodesk made: its name, not a link, the user's.
bool madeByUs(const QFileInfo& entry)
{
    return kCopyName.match(entry.fileName()).hasMatch() && !isLink(entry) && common::ownedByUser(entry) &&
           (entry.fileName().endsWith(kLockSuffix) ? entry.isFile() : entry.isDir());
}

// Removes the copy folders (and lone locks) of ended runs: those whose lock nobody holds.
void removeLeftovers(const QDir& mirrors)
{
    QSet<QString> copies;
    for (const QFileInfo& entry :
         mirrors.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (madeByUs(entry))
            copies.insert(entry.fileName().endsWith(kLockSuffix) ? entry.fileName().chopped(kLockSuffix.size())
                                                                 : entry.fileName());
    }
    for (const QString& copy : copies) {
        const QString folder = mirrors.filePath(copy);
        const QFileInfo lockEntry(folder + kLockSuffix);
        if (lockEntry.exists() && !madeByUs(lockEntry))
            continue; // a lock file repodesk did not make: its folder stays too
        const std::unique_ptr<QLockFile> lock = lockFor(folder);
        if (!lock->tryLock(0))
            continue; // a running copy's
        // removeRecursively removes links inside, never what they point to.
        if (const QFileInfo entry(folder); entry.exists() && madeByUs(entry))
            QDir(folder).removeRecursively();
        lock->unlock();
    }
}

} // namespace

QString MirrorFolder::location()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/repodesk/mirrors");
}

MirrorFolder::MirrorFolder()
{
    const QString folder = ownerOnlyFolder(&error_);
    if (folder.isEmpty())
        return;
    const QDir mirrors(folder);
    removeLeftovers(mirrors);

    const QString name =
        QStringLiteral("copy-%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QString path = mirrors.filePath(name);
    std::unique_ptr<QLockFile> lock = lockFor(path);
    if (!lock->tryLock(0) || !mirrors.mkdir(name, kOwnerOnly)) {
        error_ = QStringLiteral("cannot make a folder for the mirror in %1").arg(QDir::toNativeSeparators(folder));
        return;
    }
    lock_ = std::move(lock);
    path_ = path;
}

MirrorFolder::~MirrorFolder()
{
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
    if (lock_)
        lock_->unlock();
}

QString MirrorFolder::filePath(const QString& name) const
{
    return QDir(path_).filePath(name);
}

} // namespace repodesk
