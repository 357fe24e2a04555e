// Migration to a github target whose import API is gone: the copy made with git itself,
// checked against the simulator's real git repositories.
#include "repodesk/tests/operations_fixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace repodesk {
namespace {

using hostsim::Kind;
using testing::Operations;

// git on behalf of the test, with an account's token sent to one address only.
QString gitAs(const QString& url, const std::string& token, const QStringList& arguments,
              const QString& directory = QString())
{
    QProcess git;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GIT_TERMINAL_PROMPT", "0");
    environment.insert("GIT_CONFIG_COUNT", "1");
    environment.insert("GIT_CONFIG_KEY_0", "http." + url + ".extraHeader");
    environment.insert("GIT_CONFIG_VALUE_0",
                       "Authorization: Basic " + QByteArray("user:" + QByteArray::fromStdString(token)).toBase64());
    environment.insert("GIT_SSL_CAINFO", qEnvironmentVariable("CURL_CA_BUNDLE"));
    git.setProcessEnvironment(environment);
    git.setProcessChannelMode(QProcess::MergedChannels);
    if (!directory.isEmpty())
        git.setWorkingDirectory(directory);
    git.start("git", arguments);
    EXPECT_TRUE(git.waitForFinished(60000));
    const QString output = QString::fromUtf8(git.readAll());
    EXPECT_EQ(git.exitCode(), 0) << arguments.join(' ').toStdString() << "\n" << output.toStdString();
    return output;
}

// Every ref and the commit it names, sorted.
QStringList refsOf(const QString& url, const std::string& token)
{
    QStringList refs = gitAs(url, token, {"ls-remote", url}).split('\n', Qt::SkipEmptyParts);
    refs.sort();
    return refs;
}

// Puts a "git" first on the path that writes its arguments to a log, then runs the real git:
// what the log holds is what every git process of the test had on its command line.
class GitCopy : public Operations {
protected:
    void SetUp() override
    {
        const QString realGit = QStandardPaths::findExecutable("git");
        ASSERT_FALSE(realGit.isEmpty());
        QFile wrapper(tools.filePath("git"));
        ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
        wrapper.write(("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + tools.filePath("arguments.log") + "\"\nexec \"" +
                       realGit + "\" \"$@\"\n")
                          .toUtf8());
        wrapper.close();
        wrapper.setPermissions(wrapper.permissions() | QFile::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", tools.path().toUtf8() + ":" + savedPath);
        savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporaries.path().toUtf8());
        source = QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "a"));
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    }
    QStringList gitCommandLines() const
    {
        QFile log(tools.filePath("arguments.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList leftInTemp() const
    {
        return QDir(temporaries.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    QString targetUrl(const std::string& name) const
    {
        return QString::fromStdString(server.cloneUrl(Kind::Github, "hub", name));
    }

    QTemporaryDir tools;
    QTemporaryDir temporaries;
    QByteArray savedPath;
    QByteArray savedTemp;
    QString source;
};

TEST_F(GitCopy, RetiredImportIsReplacedByACopyWithEveryBranchTagAndCommit)
{
    // The source gets a second branch and a light tag beside the seeded main and v1.0.
    QTemporaryDir work(tools.filePath("work-XXXXXX"));
    gitAs(source, "glpat-lab-token", {"clone", "--quiet", source, work.path()});
    gitAs(source, "glpat-lab-token",
          {"-c", "user.name=t", "-c", "user.email=t@example.invalid", "commit", "--quiet", "--allow-empty", "-m",
           "feature work"},
          work.path());
    gitAs(source, "glpat-lab-token", {"push", "--quiet", source, "HEAD:refs/heads/feature", "HEAD:refs/tags/light"},
          work.path());

    listAndCheck("gitlab-main", {"a"});
    chooseTarget("github-target");
    form->MigrateClick();

    ASSERT_EQ(sent("PUT").size(), 1u);
    EXPECT_EQ(sent("PUT")[0].target, target(Kind::Github, "/repos/hub/gitlab-a/import"));
    const QStringList progress = memo("Memo2");
    EXPECT_EQ(progress.mid(2),
              (QStringList{"git copy started: " + source + " to " + targetUrl("gitlab-a"),
                           "git copy finished with exit code 0", "migrate cycle finished for " + source}));
    const QStringList sourceRefs = refsOf(source, "glpat-lab-token");
    EXPECT_GE(sourceRefs.size(), 5); // HEAD, main, feature, v1.0 and its commit, light
    EXPECT_EQ(refsOf(targetUrl("gitlab-a"), "ghp-hub-token"), sourceRefs);
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(GitCopy, LegacyImportRunsNoGit)
{
    server.setGithubImportLegacy(true);
    listAndCheck("gitlab-main", {"a"});
    chooseTarget("github-target");
    form->MigrateClick();
    EXPECT_TRUE(gitCommandLines().filter("--mirror").isEmpty());
    EXPECT_TRUE(memo("Memo2").filter("git copy").isEmpty());
    EXPECT_TRUE(server.repository(Kind::Github, "hub", "gitlab-a").has_value());
}

TEST_F(GitCopy, WrongSourceTokenFailsClearlyAndLeavesNothingBehind)
{
    select("gitlab-wrong-token");
    chooseTarget("github-target");
    EXPECT_EQ(form->migrateRepository("copied", source, "d"), 1);
    EXPECT_EQ(memo("Memo2").last(), "git copy finished with exit code 128");
    const QString log = control<QPlainTextEdit>("Memo1")->toPlainText();
    EXPECT_TRUE(log.contains("git copy: clone of " + source + " failed with exit code 128")) << log.toStdString();
    EXPECT_FALSE(log.contains("glpat-wrong-token"));
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(GitCopy, NoSecretOnAnyGitCommandLine)
{
    listAndCheck("gitlab-main", {"a"});
    chooseTarget("github-target");
    form->MigrateClick();
    const QStringList lines = gitCommandLines();
    EXPECT_EQ(lines.filter(QRegularExpression("^clone --mirror ")).size(), 1);
    EXPECT_EQ(lines.filter(QRegularExpression("^-C .* push --mirror ")).size(), 1);
    for (const char* secret : {"glpat-lab-token", "ghp-hub-token", "Authorization", "Basic"})
        EXPECT_TRUE(lines.filter(secret).isEmpty()) << secret;
    const QString shown =
        control<QPlainTextEdit>("Memo1")->toPlainText() + control<QPlainTextEdit>("Memo2")->toPlainText();
    EXPECT_FALSE(shown.contains("glpat-lab-token"));
    EXPECT_FALSE(shown.contains("ghp-hub-token"));
}

} // namespace
} // namespace repodesk
