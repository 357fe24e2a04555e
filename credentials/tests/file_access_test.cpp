// Which credentials files are read: a regular file that no other user may change, in a folder
// no other user may change; one others may read is read with a warning. POSIX's modes, owners
// and special files.
#include "credentials/credentials_file.h"
#include "credentials/file_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using credentials::FileError;

// What reading gave: the refusal, or the lines and the warning.
struct Read {
    QString refusal;
    QStringList lines;
    QString warning;
};

Read readOf(const QString& path)
{
    Read read;
    try {
        read.lines = credentials::readLines(path);
        read.warning = credentials::readersWarning(path);
    } catch (const FileError& e) {
        read.refusal = QString::fromUtf8(e.what());
    }
    return read;
}

class FileAccess : public ::testing::Test {
protected:
    // A credentials file of one line with the given mode, in a folder of the given mode.
    QString file(mode_t mode, mode_t folderMode = 0700)
    {
        EXPECT_TRUE(QDir().mkpath(folder()));
        EXPECT_EQ(chmod(QFile::encodeName(folder()).constData(), folderMode), 0);
        QFile f(path());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a line\n");
        f.close();
        EXPECT_EQ(chmod(QFile::encodeName(path()).constData(), mode), 0);
        return path();
    }
    QString folder() const { return dir.filePath("folder"); }
    QString path() const { return dir.filePath("folder/noenc-urls-pats.txt"); }

    QTemporaryDir dir;
};

enum class Refused { no, file, folder };

struct ModeCase {
    const char* name;
    mode_t mode;
    mode_t folderMode;
    Refused refused;
    bool warned;
};

class FileModes : public FileAccess, public ::testing::WithParamInterface<ModeCase> {};

// "0640": the mode as the messages name it.
QString modeText(mode_t mode)
{
    return QString::number(mode, 8).rightJustified(4, '0');
}

TEST_P(FileModes, AreReadRefusedOrWarnedOf)
{
    const ModeCase& c = GetParam();
    const Read read = readOf(file(c.mode, c.folderMode));
    QString refusal;
    if (c.refused == Refused::file)
        refusal = QString("File \"%1\" may be changed by other users (mode %2), who could send its tokens to a server "
                          "of theirs. \"chmod go-w '%1'\" mends it.")
                      .arg(path(), modeText(c.mode));
    if (c.refused == Refused::folder)
        refusal = QString("The folder \"%1\" of file \"%2\" may be changed by other users (mode %3), who could put a "
                          "file of theirs in its place. \"chmod go-w '%1'\" mends it.")
                      .arg(folder(), path(), modeText(c.folderMode));
    const QString warning = c.warned
                                ? QString("Other users may read \"%1\" (mode %2). \"chmod go-r '%1'\" keeps them out.")
                                      .arg(path(), modeText(c.mode))
                                : QString();
    EXPECT_EQ(read.refusal.toStdString(), refusal.toStdString());
    EXPECT_EQ(read.warning.toStdString(), warning.toStdString());
    EXPECT_EQ(read.lines, refusal.isEmpty() ? QStringList{"a line"} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(CredentialsFile, FileModes,
                         ::testing::Values(ModeCase{"OwnerOnly", 0600, 0700, Refused::no, false},
                                           ModeCase{"OwnerReadOnly", 0400, 0755, Refused::no, false},
                                           ModeCase{"ReadableByAll", 0644, 0755, Refused::no, true},
                                           ModeCase{"ReadableByTheGroup", 0640, 0750, Refused::no, true},
                                           ModeCase{"WritableByAll", 0666, 0700, Refused::file, false},
                                           ModeCase{"WritableByTheGroup", 0620, 0700, Refused::file, false},
                                           ModeCase{"FolderWritableByAll", 0600, 0777, Refused::folder, false},
                                           ModeCase{"FolderWritableByTheGroup", 0600, 0770, Refused::folder, false},
                                           ModeCase{"FolderWithTheStickyBit", 0600, 01777, Refused::no, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A link is followed to its file, and the folder of that file counts too.
TEST_F(FileAccess, ALinkCountsTheFolderOfItsFile)
{
    const QString target = file(0600, 0777);
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_TRUE(readOf(link).refusal.startsWith("The folder \"" + folder() + "\" of file \"" + link + "\""))
        << readOf(link).refusal.toStdString();
    ASSERT_EQ(chmod(QFile::encodeName(folder()).constData(), 0700), 0);
    EXPECT_EQ(readOf(link).lines, QStringList{"a line"});
}

// A named pipe would hold the start-up for ever (it waits for a writer); a socket or a device
// is no file of lines either. Each is refused at once.
TEST_F(FileAccess, WhatIsNoRegularFileIsRefusedAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString fifo = dir.filePath("folder/fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath("folder/socket");
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::copy(socketName.begin(), socketName.end(), address.sun_path);
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        QString path;
        const char* kind;
    } cases[] = {
        {fifo, "a named pipe"}, {socketPath, "a socket"}, {"/dev/null", "a device"}, {folder(), "a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto reading = std::async(std::launch::async, [&] { return readOf(c.path); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let the waiting open return, so that the test can end.
            close(open(QFile::encodeName(fifo).constData(), O_WRONLY));
            FAIL() << "still waiting after 10 s";
        }
        EXPECT_EQ(reading.get().refusal.toStdString(),
                  QString("File \"%1\" is not a regular file but %2; credentials are read from regular files only.")
                      .arg(QDir::toNativeSeparators(QFileInfo(c.path).absoluteFilePath()), c.kind)
                      .toStdString());
    }
    close(socketFd);
}

// A file or a folder of another user, who could change it as they please.
TEST_F(FileAccess, AnotherUsersFileOrFolderIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    constexpr uid_t otherUser = 4242;
    file(0600, 0700);
    ASSERT_EQ(chown(QFile::encodeName(path()).constData(), otherUser, otherUser), 0);
    EXPECT_EQ(readOf(path()).refusal.toStdString(),
              QString("File \"%1\" belongs to another user (uid 4242), who could send its tokens to a server of "
                      "theirs. \"sudo chown 0 '%1'\" mends it.")
                  .arg(path())
                  .toStdString());
    ASSERT_EQ(chown(QFile::encodeName(path()).constData(), 0, 0), 0);
    ASSERT_EQ(chown(QFile::encodeName(folder()).constData(), otherUser, otherUser), 0);
    EXPECT_EQ(readOf(path()).refusal.toStdString(),
              QString("The folder \"%1\" of file \"%2\" belongs to another user (uid 4242), who could put a file of "
                      "theirs in its place. A folder of your own mends it.")
                  .arg(folder(), path())
                  .toStdString());
}

// A FAT stick holding a portable copy shows every file as 0777 or so: only the first rule holds there.
TEST(FileSystems, OnlyThoseWithModesOfTheirOwnAreJudgedByThem)
{
    const struct {
        const char* name;
        long type;
        bool keepsModes;
    } cases[] = {{"ext4", 0xef53, true},       {"tmpfs", 0x01021994, true},    {"btrfs", 0x9123683e, true},
                 {"xfs", 0x58465342, true},    {"vfat", 0x4d44, false},        {"exfat", 0x2011bab0, false},
                 {"ntfs3", 0x5346544e, false}, {"fuseblk", 0x65735546, false}, {"cifs", 0xff534d42, false}};
    for (const auto& c : cases)
        EXPECT_EQ(credentials::keepsUnixModes(c.type), c.keepsModes) << c.name;
}

} // namespace
