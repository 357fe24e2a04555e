// Migration to a github target whose import API is gone: the copy made with git itself,
// checked against the simulator's real git repositories.
#include "common/output_view/output_view.h"
#include "repodesk/engine/migration/git_copy.h"
#include "repodesk/engine/migration/mirror_folder.h"
#include "repodesk/engine/testing/traffic_capture.h"
#include "repodesk/window/testing/operations_fixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace repodesk {
namespace {

using hostsim::Kind;
using testing::Operations;
using testing::TrafficCapture;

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

// Puts a "git" first on the path that writes its arguments to a log, and for clone and push the
// settings below as that process sees them to another, then runs the real git: what the logs hold is what every
// git process of the test had on its command line and in its configuration.
const QStringList kLoggedSettings{
    "protocol.allow", "protocol.http.allow", "protocol.https.allow", "protocol.file.allow", "http.sslVerify",
    "http.proxy",     "core.askPass",        "http.lowSpeedLimit",   "http.lowSpeedTime",   "http.followRedirects"};

class GitCopy : public Operations {
protected:
    void SetUp() override
    {
        const QString realGit = QStandardPaths::findExecutable("git");
        ASSERT_FALSE(realGit.isEmpty());
        QFile wrapper(tools.filePath("git"));
        ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
        wrapper.write(("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + tools.filePath("arguments.log") +
                       "\"\ncase \"$1\" in clone|-C) for key in " + kLoggedSettings.join(' ') +
                       "; do printf '%s=%s\\n' $key \"$(\"" + realGit + "\" config --get $key)\" >> \"" +
                       tools.filePath("settings.log") + "\"; done;; esac\nexec \"" + realGit + "\" \"$@\"\n")
                          .toUtf8());
        wrapper.close();
        wrapper.setPermissions(wrapper.permissions() | QFile::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", tools.path().toUtf8() + ":" + savedPath);
        savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporaries.path().toUtf8());
        savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        source = QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "a"));
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
        if (savedCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", savedCache);
    }
    QStringList logLines(const char* name) const
    {
        QFile log(tools.filePath(name));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList gitCommandLines() const { return logLines("arguments.log"); }
    // What the copies left in the temporary folder and among the mirrors.
    QStringList leftInTemp() const
    {
        const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        return QDir(temporaries.path()).entryList(filter) + QDir(MirrorFolder::location()).entryList(filter);
    }
    QString targetUrl(const std::string& name) const
    {
        return QString::fromStdString(server.cloneUrl(Kind::Github, "hub", name));
    }

    QTemporaryDir tools;
    QTemporaryDir temporaries;
    QTemporaryDir cache;
    QByteArray savedPath;
    QByteArray savedTemp;
    QByteArray savedCache;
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
    testing::waitForRun(*form);

    ASSERT_EQ(sent("PUT").size(), 1u);
    EXPECT_EQ(sent("PUT")[0].target, target(Kind::Github, "/repos/hub/gitlab-a/import"));
    // The target's clone address comes from the creation answer, not from a further request.
    for (const auto& get : sent("GET"))
        EXPECT_NE(get.target, target(Kind::Github, "/repos/hub/gitlab-a"));
    const QStringList progress = memo("Memo2");
    EXPECT_EQ(progress.mid(2), (QStringList{"git copy started: " + source + " to " + targetUrl("gitlab-a"),
                                            "git copy finished with exit code 0",
                                            "migrate cycle finished for " + source, "migrated 1 of 1"}));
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
    testing::waitForRun(*form);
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
    const QString log = control<common::OutputView>("Memo1")->text();
    EXPECT_TRUE(log.contains("git copy: clone of " + source + " failed with exit code 128")) << log.toStdString();
    EXPECT_FALSE(log.contains("glpat-wrong-token"));
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(GitCopy, NoSecretOnAnyGitCommandLineInTheWindowOrInTheTrafficLog)
{
    listAndCheck("gitlab-main", {"a"});
    chooseTarget("github-target");
    TrafficCapture::entries().clear();
    {
        TrafficCapture capture;
        form->MigrateClick();
        testing::waitForRun(*form);
    }
    ASSERT_EQ(memo("Memo2").filter("git copy finished with exit code 0").size(), 1);
    const QStringList lines = gitCommandLines();
    // "--" keeps an address from being read as an option.
    EXPECT_EQ(lines.filter(QRegularExpression("^clone --mirror -- \\S+ \\S+$")).size(), 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines
                  .filter(QRegularExpression(
                      "^-C \\S+ push -- \\S+ \\+refs/heads/\\*:refs/heads/\\* \\+refs/tags/\\*:refs/tags/\\*$"))
                  .size(),
              1);
    const QString shown = control<common::OutputView>("Memo1")->text() + control<common::OutputView>("Memo2")->text();
    const QString traffic = TrafficCapture::entries().join('\n');
    EXPECT_FALSE(traffic.isEmpty());
    for (const QString secret :
         {"glpat-lab-token", "ghp-hub-token", "bGFiOmdscGF0LWxhYi10b2tlbg==" /* lab:glpat-lab-token */,
          "aHViOmdocC1odWItdG9rZW4=" /* hub:ghp-hub-token */}) {
        EXPECT_TRUE(lines.filter(secret).isEmpty()) << secret.toStdString();
        EXPECT_FALSE(shown.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(traffic.contains(secret)) << secret.toStdString();
    }
    EXPECT_TRUE(lines.filter("Authorization").isEmpty());
}

TEST_F(GitCopy, EveryGitRunSpeaksOnlyVerifiedHttpWithoutProxyOrAskerAndGivesUpOnAStalledServer)
{
    listAndCheck("gitlab-main", {"a"});
    chooseTarget("github-target");
    form->MigrateClick();
    testing::waitForRun(*form);
    QStringList settings = logLines("settings.log");
    EXPECT_EQ(settings.size(), 2 * kLoggedSettings.size());
    settings.removeDuplicates();
    EXPECT_EQ(settings,
              (QStringList{"protocol.allow=never", "protocol.http.allow=always", "protocol.https.allow=always",
                           "protocol.file.allow=", "http.sslVerify=true", "http.proxy=", "core.askPass=false",
                           "http.lowSpeedLimit=1", "http.lowSpeedTime=60", "http.followRedirects=false"}));
}

// A credential helper in the user's configuration would be asked for the password a refused
// token lacks, and told to store the ones that work: it must not be run at all.
TEST_F(GitCopy, TheUsersCredentialHelpersAreNeitherAskedNorTold)
{
    const QString helperLog = tools.filePath("helper.log");
    QFile configuration(tools.filePath("gitconfig"));
    ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
    configuration.write(
        ("[credential]\n\thelper = \"!f() { echo \\\"$1\\\" >> '" + helperLog + "'; }; f\"\n").toUtf8());
    configuration.close();
    qputenv("GIT_CONFIG_GLOBAL", configuration.fileName().toUtf8());

    select("gitlab-wrong-token");
    chooseTarget("github-target");
    EXPECT_EQ(form->migrateRepository("refused", source, "d"), 1);
    select("gitlab-main");
    EXPECT_EQ(form->migrateRepository("copied", source, "d"), 0);
    qunsetenv("GIT_CONFIG_GLOBAL");
    EXPECT_EQ(memo("Memo2").filter("git copy finished with exit code").size(), 2);
    EXPECT_FALSE(QFile::exists(helperLog)) << logLines("helper.log").join(' ').toStdString();
}

// Clone addresses come from the services' answers; only plain http and https ones may reach git.
TEST_F(GitCopy, AddressesOtherThanHttpAreRefusedBeforeGitRuns)
{
    const QString local = tools.filePath("local.git");
    gitAs(source, "glpat-lab-token", {"clone", "--quiet", "--bare", source, local});
    const QString sink = tools.filePath("sink.git");
    gitAs(source, "glpat-lab-token", {"init", "--quiet", "--bare", sink});
    QFile::remove(tools.filePath("arguments.log"));
    const QString target = targetUrl("proj");

    struct Case {
        const char* title;
        QString source;
        QString target;
    };
    const Case cases[] = {
        {"file source", "file://" + local, target},
        {"local path source", local, target},
        {"ext source", "ext::sh -c touch% " + tools.filePath("ran"), target},
        {"option source", "--upload-pack=touch " + tools.filePath("ran"), target},
        {"option-like source", "-uhttps://example.invalid/x", target},
        {"blank inside", "https://example.invalid/a b", target},
        {"quote inside", "https://example.invalid/a'b", target},
        {"line break inside", "https://example.invalid/a\nb", target},
        {"ftp source", "ftp://example.invalid/a.git", target},
        {"file target", source, "file://" + sink},
        {"local path target", source, sink},
        {"empty target", source, ""},
    };
    const GitRemote lab{{}, "lab", "glpat-lab-token"};
    const GitRemote hub{{}, "hub", "ghp-hub-token"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const GitCopyResult copy = copyWithGit({c.source, lab.user, lab.password}, {c.target, hub.user, hub.password});
        EXPECT_EQ(copy.exitCode, -1);
        EXPECT_TRUE(copy.output.startsWith("git copy refused: not a plain http or https address: "))
            << copy.output.toStdString();
    }
    EXPECT_TRUE(gitCommandLines().isEmpty()) << gitCommandLines().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(tools.filePath("ran")));

    // Through the window: refused before anything is sent (no creation, no import), outcome 1.
    chooseTarget("github-target");
    server.clearRequests();
    QString failure;
    EXPECT_EQ(form->migrateRepository("copied", "file://" + local, "d", &failure), 1);
    EXPECT_EQ(failure, "not a plain http or https address");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(gitCommandLines().isEmpty());
    EXPECT_TRUE(gitAs(sink, "", {"ls-remote", sink}).isEmpty());
}

// Plain http carries the token in clear text: only for an account the user put on plain http.
TEST_F(GitCopy, PlainHttpOnlyWhereTheAccountItselfIsPlainHttp)
{
    hostsim::Server plain(testing::operationsSeed());
    plain.start();
    const QString plainSource = QString::fromStdString(plain.cloneUrl(Kind::Gitlab, "lab", "a"));
    const QString plainBase = QString::fromStdString(plain.baseUrl(Kind::Gitlab));
    const QString httpsBase = QString::fromStdString(server.baseUrl(Kind::Gitlab));
    const GitRemote hub{targetUrl("gitlab-proj"), "hub", "ghp-hub-token",
                        QString::fromStdString(server.baseUrl(Kind::Github))};

    const GitCopyResult refused = copyWithGit({plainSource, "lab", "glpat-lab-token", httpsBase}, hub);
    EXPECT_EQ(refused.exitCode, -1);
    EXPECT_EQ(refused.output, "git copy refused: plain http, but the account is reached over https: " + plainSource);
    EXPECT_TRUE(gitCommandLines().isEmpty());
    EXPECT_TRUE(plain.requests().empty());

    const GitCopyResult copied = copyWithGit({plainSource, "lab", "glpat-lab-token", plainBase}, hub);
    EXPECT_EQ(copied.exitCode, 0) << copied.output.toStdString();
    EXPECT_EQ(refsOf(targetUrl("gitlab-proj"), "ghp-hub-token"), refsOf(plainSource, "glpat-lab-token"));
}

// git would follow the source's redirect to another server and send the source's
// credentials there with its next request.
TEST_F(GitCopy, ARedirectOfTheSourceIsNotFollowed)
{
    hostsim::Server elsewhere(testing::operationsSeed());
    elsewhere.start();
    hostsim::Fault redirect{hostsim::FaultType::Redirect, "/git/gitlab/lab/a.git/info/refs"};
    redirect.location = elsewhere.cloneUrl(Kind::Gitlab, "lab", "a") + "/info/refs?service=git-upload-pack";
    server.addFault(redirect);

    const GitCopyResult copy = copyWithGit(
        {source, "lab", "glpat-lab-token", QString::fromStdString(server.baseUrl(Kind::Gitlab))},
        {targetUrl("gitlab-proj"), "hub", "ghp-hub-token", QString::fromStdString(server.baseUrl(Kind::Github))});
    EXPECT_NE(copy.exitCode, 0);
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_FALSE(copy.output.contains("glpat-lab-token"));
    EXPECT_TRUE(copy.output.contains("302")) << copy.output.toStdString();
}

// A copy that fails once the repository was made on the target deletes it again, so that a
// second run meets no taken name and makes no renamed copy beside an empty one.
TEST_F(GitCopy, AFailedCopyDeletesTheRepositoryItMadeSoTheNextRunStartsClean)
{
    server.addFault({hostsim::FaultType::Status500, "/git/gitlab/lab/a.git"});
    listAndCheck("gitlab-main", {"a"});
    chooseTarget("github-target");
    form->MigrateClick();
    testing::waitForRun(*form);

    const QString made = QString::fromStdString(server.rootUrl()) + "/web/github/hub/gitlab-a";
    EXPECT_EQ(memo("Memo2").mid(2).join('\n').toStdString(),
              (QStringList{"git copy started: " + source + " to " + targetUrl("gitlab-a"),
                           "git copy finished with exit code 128",
                           "migrate failed for " + source +
                               ": git copy failed with exit code 128; the repository made for the copy, " + made +
                               ", was deleted again",
                           "migrate cycle finished for " + source, "migrated 0 of 1"})
                  .join('\n')
                  .toStdString());
    ASSERT_EQ(sent("DELETE").size(), 1u);
    EXPECT_EQ(sent("DELETE")[0].target, target(Kind::Github, "/repos/hub/gitlab-a"));
    EXPECT_FALSE(server.repository(Kind::Github, "hub", "gitlab-a").has_value());

    server.clearFaults();
    form->MigrateClick();
    testing::waitForRun(*form);
    EXPECT_EQ(memo("Memo2").last(), "migrated 1 of 1");
    EXPECT_TRUE(memo("Memo2").filter("renamed").isEmpty()) << memo("Memo2").join('\n').toStdString();
    EXPECT_EQ(refsOf(targetUrl("gitlab-a"), "ghp-hub-token"), refsOf(source, "glpat-lab-token"));
    EXPECT_FALSE(server.repository(Kind::Github, "hub", "gitlabgitlab-a").has_value());
}

// When the target refuses to delete it (a token without the right), the line says that it is
// left and where.
TEST_F(GitCopy, ARepositoryThatCannotBeDeletedIsSaidToBeLeftAndWhere)
{
    server.addFault({hostsim::FaultType::Status500, "/git/gitlab/lab/a.git"});
    hostsim::Fault refusal{hostsim::FaultType::Answer, "/repos/hub/gitlab-a"};
    refusal.after = 1; // the import request goes through and is answered 404
    refusal.status = 403;
    refusal.body = R"({"message":"Must have admin rights to Repository."})";
    server.addFault(refusal);
    listAndCheck("gitlab-main", {"a"});
    chooseTarget("github-target");
    form->MigrateClick();
    testing::waitForRun(*form);

    const QString made = QString::fromStdString(server.rootUrl()) + "/web/github/hub/gitlab-a";
    EXPECT_EQ(memo("Memo2").filter("migrate failed for").join('\n').toStdString(),
              ("migrate failed for " + source + ": git copy failed with exit code 128; the repository made for the " +
               "copy is left at " + made + " (delete refused: 403 Must have admin rights to Repository.)")
                  .toStdString());
    EXPECT_TRUE(server.repository(Kind::Github, "hub", "gitlab-a").has_value());
}

// A taken name is retried under the kind word, and the copy goes to the renamed repository.
TEST_F(GitCopy, RenamedRetryCopiesUnderTheNewName)
{
    listAndCheck("gitlab-main", {"proj"});
    chooseTarget("github-target");
    control<QCheckBox>("cprefix")->setChecked(false);
    form->MigrateClick();
    testing::waitForRun(*form);

    const QString proj = QString::fromStdString(server.cloneUrl(Kind::Gitlab, "lab", "proj"));
    const QStringList progress{"git copy started: " + proj + " to " + targetUrl("gitlabproj"),
                               "git copy finished with exit code 0", "path is renamed to: gitlabproj",
                               "migrate cycle finished for " + proj, "migrated 1 of 1"};
    EXPECT_EQ(memo("Memo2").mid(2).join('\n').toStdString(), progress.join('\n').toStdString());
    EXPECT_EQ(refsOf(targetUrl("gitlabproj"), "ghp-hub-token"), refsOf(proj, "glpat-lab-token"));
    EXPECT_TRUE(leftInTemp().isEmpty());
}

} // namespace
} // namespace repodesk
