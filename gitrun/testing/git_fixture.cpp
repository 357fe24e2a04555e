#include "gitrun/testing/git_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace gitrun::testing {

void isolateGitConfiguration()
{
    qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_AUTHOR_NAME", "Test Author");
    qputenv("GIT_AUTHOR_EMAIL", "author@example.invalid");
    qputenv("GIT_COMMITTER_NAME", "Test Committer");
    qputenv("GIT_COMMITTER_EMAIL", "committer@example.invalid");
    qputenv("GIT_TERMINAL_PROMPT", "0");
}

GitResult git(const QString& directory, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("git", arguments);
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "git " << arguments.join(' ').toStdString() << " did not run";
        return {};
    }
    return {QString::fromUtf8(process.readAll()), process.exitCode()};
}

CurrentDirectoryGuard::CurrentDirectoryGuard() : saved_(QDir::currentPath()) {}

CurrentDirectoryGuard::~CurrentDirectoryGuard()
{
    QDir::setCurrent(saved_);
}

GitMissingFromPath::GitMissingFromPath() : saved_(qgetenv("PATH"))
{
    qputenv("PATH", "/nonexistent");
}

GitMissingFromPath::~GitMissingFromPath()
{
    qputenv("PATH", saved_);
}

FakeGitOnPath::FakeGitOnPath(const QString& program) : saved_(qgetenv("PATH"))
{
    EXPECT_TRUE(QFile::link(program, folder_.filePath("git")));
    qputenv("PATH", QFile::encodeName(folder_.path()) + ":" + saved_);
}

FakeGitOnPath::~FakeGitOnPath()
{
    qputenv("PATH", saved_);
}

TemporaryRepository::TemporaryRepository()
{
    isolateGitConfiguration();
    const GitResult init = testing::git(folder_.path(), {"init", "-q", "-b", "main", "work"});
    EXPECT_EQ(init.exitCode, 0) << init.output.toStdString();
}

void TemporaryRepository::writeFile(const QString& name, const QByteArray& content) const
{
    QFile file(filePath(name));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TemporaryRepository::commitFile(const QString& name, const QByteArray& content, const QString& message) const
{
    writeFile(name, content);
    EXPECT_EQ(git({"add", name}).exitCode, 0);
    const GitResult commit = git({"commit", "-q", "-m", message});
    EXPECT_EQ(commit.exitCode, 0) << commit.output.toStdString();
}

void TemporaryRepository::addBareOrigin() const
{
    EXPECT_EQ(testing::git(folder_.path(), {"init", "-q", "--bare", "origin.git"}).exitCode, 0);
    EXPECT_EQ(git({"remote", "add", "origin", originPath()}).exitCode, 0);
}

GitResult TemporaryRepository::git(const QStringList& arguments) const
{
    return testing::git(path(), arguments);
}

} // namespace gitrun::testing
