// The folders where git copies keep their mirrors: only the user may enter them, a killed
// run's folder goes at the next copy, and a copy that another process is making stays.
#include "repodesk/engine/migration/mirror_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace repodesk {
namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

class MirrorFolders : public ::testing::Test {
protected:
    MirrorFolders() : savedCache(qgetenv("XDG_CACHE_HOME")) { qputenv("XDG_CACHE_HOME", cache.path().toUtf8()); }
    ~MirrorFolders() override
    {
        if (savedCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", savedCache);
    }

    // Another process that made its copy folder and holds it; returns the folder.
    QString startHolder(QProcess& holder)
    {
        holder.start(MIRROR_HOLDER, QStringList{});
        EXPECT_TRUE(holder.waitForReadyRead(30000));
        return QString::fromUtf8(holder.readLine()).trimmed();
    }
    QStringList inMirrors() const
    {
        return QDir(MirrorFolder::location()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QFile::Permissions permissionsOf(const QString& path) const
    {
        // Only the owner's bits: the user's and others' must be clear.
        return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    }

    QTemporaryDir cache;
    QByteArray savedCache;
};

TEST_F(MirrorFolders, OnlyTheUserMayEnterThemAndTheyGoWhenTheCopyEnds)
{
    QString path;
    {
        const MirrorFolder folder;
        ASSERT_TRUE(folder.isValid()) << folder.errorString().toStdString();
        path = folder.path();
        EXPECT_TRUE(path.startsWith(cache.path() + "/repodesk/mirrors/copy-"));
        EXPECT_EQ(permissionsOf(MirrorFolder::location()), kOwnerOnly);
        EXPECT_EQ(permissionsOf(path), kOwnerOnly);
        EXPECT_EQ(folder.filePath("mirror.git"), path + "/mirror.git");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(inMirrors().isEmpty()) << inMirrors().join(' ').toStdString();
}

TEST_F(MirrorFolders, AFolderMadeBeforeIsMadeOwnerOnly)
{
    ASSERT_TRUE(QDir().mkpath(MirrorFolder::location()));
    QFile::setPermissions(MirrorFolder::location(), QFile::Permissions(0x7755));
    const MirrorFolder folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(permissionsOf(MirrorFolder::location()), kOwnerOnly);
}

TEST_F(MirrorFolders, ACopyOfARunningProcessStaysAKilledRunsGoesAtTheNextCopy)
{
    QProcess running;
    const QString runningFolder = startHolder(running);
    QProcess killed;
    const QString killedFolder = startHolder(killed);
    ASSERT_TRUE(QFileInfo(runningFolder).isDir()) << runningFolder.toStdString();
    ASSERT_TRUE(QFileInfo(killedFolder).isDir()) << killedFolder.toStdString();
    QFile leftover(killedFolder + "/mirror.git");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("private history");
    leftover.close();

    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo(killedFolder).isDir()); // nothing removes it before the next copy

    {
        const MirrorFolder next;
        ASSERT_TRUE(next.isValid());
        EXPECT_FALSE(QFileInfo::exists(killedFolder));
        EXPECT_FALSE(QFileInfo::exists(killedFolder + ".lock"));
        EXPECT_TRUE(QFileInfo(runningFolder).isDir());
        EXPECT_TRUE(QFileInfo::exists(runningFolder + ".lock"));
    }

    running.closeWriteChannel(); // the running copy ends and removes its own folder
    ASSERT_TRUE(running.waitForFinished(30000));
    EXPECT_EQ(running.exitCode(), 0);
    EXPECT_TRUE(inMirrors().isEmpty()) << inMirrors().join(' ').toStdString();
}

} // namespace
} // namespace repodesk
