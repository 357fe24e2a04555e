// The folders where git copies keep their mirrors: only the user may enter them, a killed
// run's folder goes at the next copy, and a copy that another process is making stays.
#include "repodesk/engine/migration/mirror_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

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

    // A folder of the user's, with entries whose names begin like those of copies.
    void fillUsersFolder(const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder + "/copy-of-photos"));
        ASSERT_TRUE(QDir().mkpath(folder + "/copy-0123456789abcdef"));
        for (const char* file :
             {"/copy-of-thesis.txt", "/copy-of-photos/holiday.jpg", "/copy-0123456789abcdef/notes"}) {
            QFile f(folder + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's");
        }
        QFile::setPermissions(folder, QFile::Permissions(0x7755));
    }
    static QStringList everythingIn(const QString& folder)
    {
        QStringList found;
        for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            found << it.next().mid(folder.size());
        found.sort();
        return found;
    }
    // A folder left by a copy that was killed.
    QString killedCopy()
    {
        QProcess killed;
        const QString folder = startHolder(killed);
        killed.kill();
        EXPECT_TRUE(killed.waitForFinished(30000));
        return folder;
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

// ~/.cache/repodesk/mirrors, or ~/.cache/repodesk, as a link to a folder of the user's: the
// clean-up followed it, made the folder 0700 and removed every copy-* entry.
TEST_F(MirrorFolders, ALinkInPlaceOfTheFolderIsRefusedAndWhereItLeadsIsUntouched)
{
    for (const QString linked : {"repodesk/mirrors", "repodesk"}) {
        SCOPED_TRACE(linked.toStdString());
        const QTemporaryDir users;
        fillUsersFolder(users.path());
        const QStringList before = everythingIn(users.path());
        QDir(cache.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(cache.filePath(linked)).path()));
        ASSERT_TRUE(QFile::link(users.path(), cache.filePath(linked)));

        const MirrorFolder folder;
        EXPECT_FALSE(folder.isValid());
        EXPECT_EQ(folder.errorString().toStdString(),
                  ("the folder " + cache.filePath(linked) + " for the mirror is a symbolic link").toStdString());
        EXPECT_EQ(everythingIn(users.path()).join(' ').toStdString(), before.join(' ').toStdString());
        EXPECT_EQ(QFileInfo(users.path()).permissions(), QFile::Permissions(0x7755));
    }
}

// The clean-up removes what repodesk made and nothing else: names that only begin like a
// copy's, a file where a copy's folder would be, links however they are named.
TEST_F(MirrorFolders, OnlyWhatRepodeskMadeIsRemoved)
{
    const QString leftover = killedCopy();
    const QDir mirrors(MirrorFolder::location());
    const QTemporaryDir users;
    fillUsersFolder(users.path());
    const QStringList usersBefore = everythingIn(users.path());
    for (const char* name : {"copy-of-photos", "copy-0123456789ABCDEF", "copy-0123", "copy-0123456789abcdef0"})
        ASSERT_TRUE(mirrors.mkpath(QString(name) + "/inside"));
    for (const char* name : {"copy-of-thesis.txt", "copy-1111111111111111", "copy-0123456789ABCDEF.lock"}) {
        QFile file(mirrors.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not repodesk's");
    }
    ASSERT_TRUE(QFile::link(users.path(), mirrors.filePath("copy-2222222222222222")));
    ASSERT_TRUE(QFile::link(users.filePath("copy-of-thesis.txt"), mirrors.filePath("copy-3333333333333333.lock")));
    ASSERT_TRUE(QFile::link(users.path(), mirrors.filePath("copy-4444444444444444")));
    ASSERT_TRUE(QFile::link(users.filePath("copy-of-thesis.txt"), mirrors.filePath("copy-4444444444444444.lock")));
    QStringList foreign;
    for (const QString& entry : everythingIn(mirrors.path()))
        if (!entry.startsWith("/" + QFileInfo(leftover).fileName()))
            foreign << entry;

    {
        const MirrorFolder next;
        ASSERT_TRUE(next.isValid()) << next.errorString().toStdString();
        foreign << "/" + QFileInfo(next.path()).fileName() << "/" + QFileInfo(next.path()).fileName() + ".lock";
        foreign.sort();
        EXPECT_FALSE(QFileInfo::exists(leftover));
        EXPECT_FALSE(QFileInfo::exists(leftover + ".lock"));
        EXPECT_EQ(everythingIn(mirrors.path()).join(' ').toStdString(), foreign.join(' ').toStdString());
    }
    EXPECT_EQ(everythingIn(users.path()).join(' ').toStdString(), usersBefore.join(' ').toStdString());
}

// Folders of another user: the folder of mirrors is refused, a copy's folder stays.
TEST_F(MirrorFolders, AnotherUsersFolderIsNotRepodesksOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    constexpr uid_t otherUser = 4242;
    const QDir mirrors(MirrorFolder::location());
    const QString othersCopy = mirrors.filePath("copy-5555555555555555");
    ASSERT_TRUE(mirrors.mkpath(othersCopy));
    ASSERT_EQ(chown(othersCopy.toLocal8Bit().constData(), otherUser, otherUser), 0);
    {
        const MirrorFolder next;
        ASSERT_TRUE(next.isValid()) << next.errorString().toStdString();
        EXPECT_TRUE(QFileInfo(othersCopy).isDir());
    }

    ASSERT_EQ(chown(mirrors.path().toLocal8Bit().constData(), otherUser, otherUser), 0);
    const MirrorFolder refused;
    EXPECT_FALSE(refused.isValid());
    EXPECT_EQ(refused.errorString().toStdString(),
              ("the folder " + mirrors.path() + " for the mirror belongs to another user").toStdString());
    EXPECT_TRUE(QFileInfo(othersCopy).isDir());
}

} // namespace
} // namespace repodesk
