#pragma once
// Real git repositories in temporary folders for the git tools' tests.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace gitrun::testing {

// Makes every git of this process and its children ignore the user's and the system's
// configuration and gives commits a fixed identity, so tests behave the same everywhere.
void isolateGitConfiguration();

struct GitResult {
    QString output; // standard output and standard error together
    int exitCode = -1;
};

// Runs git directly (not through the runner under test); a start failure fails the test.
GitResult git(const QString& directory, const QStringList& arguments);

// Puts the process back in the directory it was in, since the tools change it.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard();
    ~CurrentDirectoryGuard();
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    QString saved_;
};

// Takes git off the executable search path while it lives, so that it cannot be started.
class GitMissingFromPath {
public:
    GitMissingFromPath();
    ~GitMissingFromPath();
    GitMissingFromPath(const GitMissingFromPath&) = delete;
    GitMissingFromPath& operator=(const GitMissingFromPath&) = delete;

private:
    QByteArray saved_;
};

// Puts a folder first on the executable search path while it lives, holding a "git" that is
// really the given program (the runner's test child), so a window's runs do what a test says.
class FakeGitOnPath {
public:
    explicit FakeGitOnPath(const QString& program);
    ~FakeGitOnPath();
    FakeGitOnPath(const FakeGitOnPath&) = delete;
    FakeGitOnPath& operator=(const FakeGitOnPath&) = delete;

private:
    QTemporaryDir folder_;
    QByteArray saved_;
};

// A repository with main as its first branch, optionally with a bare repository beside it
// as its origin.
class TemporaryRepository {
public:
    TemporaryRepository();

    QString path() const { return folder_.filePath("work"); }
    QString filePath(const QString& name) const { return path() + "/" + name; }
    QString originPath() const { return folder_.filePath("origin.git"); }

    void writeFile(const QString& name, const QByteArray& content) const;
    void commitFile(const QString& name, const QByteArray& content, const QString& message) const;
    void addBareOrigin() const;
    // Runs git in the working repository.
    GitResult git(const QStringList& arguments) const;

private:
    QTemporaryDir folder_;
};

} // namespace gitrun::testing
