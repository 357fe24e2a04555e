#include "repodesk/engine/migration/mirror_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

namespace repodesk {

namespace {

const QString kLockSuffix = QStringLiteral(".lock");
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A lock that counts as held only while the process that took it runs: a copy may take
// as long as git needs, so age never makes a lock stale.
std::unique_ptr<QLockFile> lockFor(const QString& folder)
{
    auto lock = std::make_unique<QLockFile>(folder + kLockSuffix);
    lock->setStaleLockTime(0);
    return lock;
}

// The folder of mirrors, only for the user; a null text when it cannot be made.
QString ownerOnlyFolder(QString* error)
{
    const QString folder = MirrorFolder::location();
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerOnly)) {
        *error = QStringLiteral("cannot make the folder %1 for the mirror").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    return folder;
}

// Removes the copy folders (and lone locks) whose lock nobody holds.
void removeLeftovers(const QDir& mirrors)
{
    QSet<QString> copies;
    for (const QString& name : mirrors.entryList({QStringLiteral("copy-*")},
                                                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        copies.insert(name.endsWith(kLockSuffix) ? name.chopped(kLockSuffix.size()) : name);
    for (const QString& copy : copies) {
        const QString folder = mirrors.filePath(copy);
        const std::unique_ptr<QLockFile> lock = lockFor(folder);
        if (!lock->tryLock(0))
            continue; // a running copy's
        if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
            QDir(folder).removeRecursively();
        else
            QFile::remove(folder);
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
