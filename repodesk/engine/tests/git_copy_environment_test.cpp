// The git copy runs git as the copy means it to, whatever the user's environment and git
// configuration say: one row per variable a desktop, a script or a git hook may have set.
// Each row copies a repository from a plain-http account to an https target with a real git
// and hostsim, and the copy must still push the source's mirror, verify TLS, use no proxy, ask
// for nothing and trace nothing.
#include "repodesk/engine/migration/git_copy.h"
#include "repodesk/engine/testing/hosted_seed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace repodesk {
namespace {

using hostsim::Kind;

// A proxy that counts the connections made to it and closes each at once, so that a git
// that used it fails at once instead of waiting.
class CountingProxy {
public:
    CountingProxy()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 16) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket for the proxy";
        port_ = ntohs(address.sin_port);
        accepting_ = std::thread([this] {
            for (int client; (client = ::accept(socket_, nullptr, nullptr)) >= 0;) {
                ++connections_;
                ::close(client);
            }
        });
    }
    ~CountingProxy()
    {
        ::shutdown(socket_, SHUT_RDWR);
        accepting_.join();
        ::close(socket_);
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    int connections() const { return connections_; }

private:
    int socket_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::thread accepting_;
};

// Sets variables of the process for a while and puts back what was there.
class EnvironmentScope {
public:
    ~EnvironmentScope() { restore(); }
    void set(const QByteArray& name, const QByteArray& value)
    {
        save(name);
        qputenv(name, value);
    }
    void unset(const QByteArray& name)
    {
        save(name);
        qunsetenv(name);
    }
    void restore()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
        saved_.clear();
    }

private:
    void save(const QByteArray& name)
    {
        if (!saved_.contains(name))
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

const char* const kSecrets[] = {"glpat-lab-token", "ghp-hub-token", "glpat-wrong-token",
                                "bGFiOmdscGF0LWxhYi10b2tlbg==" /* lab:glpat-lab-token */,
                                "aHViOmdocC1odWItdG9rZW4=" /* hub:ghp-hub-token */};

class GitCopyEnvironment;

struct EnvironmentCase {
    const char* name;
    // The variables the row sets, given the fixture's traps.
    std::function<void(GitCopyEnvironment&, EnvironmentScope&)> set;
};

class GitCopyEnvironment : public ::testing::TestWithParam<EnvironmentCase> {
public:
    GitCopyEnvironment()
        : server(testing::operationsSeed(), testing::tlsOptions()), plain(testing::operationsSeed()),
          elsewhere(testing::operationsSeed()), untrusted(testing::operationsSeed(), untrustedOptions())
    {
        for (hostsim::Server* s : {&server, &plain, &elsewhere, &untrusted})
            s->start();
        qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(server.caFile()));
        cacheScope.set("XDG_CACHE_HOME", cache.path().toUtf8());
        // The test's own git runs with neither the user's nor the system's configuration.
        cacheScope.set("GIT_CONFIG_NOSYSTEM", "1");
        cacheScope.set("GIT_CONFIG_GLOBAL", "/dev/null");
        makeTraps();
    }

    QString trap(const QString& name) const { return traps.filePath(name); }
    // A git configuration that would send the copy elsewhere, unverified, through the proxy,
    // with an asker and a hook of its own: in the form of a file and of GIT_CONFIG_PARAMETERS.
    QByteArray hostileConfiguration() const
    {
        return "[url \"" + QByteArray::fromStdString(elsewhere.rootUrl()) +
               "/\"]\n\tinsteadOf = " + QByteArray::fromStdString(plain.rootUrl()) + "/\n[url \"" +
               QByteArray::fromStdString(elsewhere.rootUrl()) +
               "/\"]\n\tinsteadOf = " + QByteArray::fromStdString(server.rootUrl()) +
               "/\n[http]\n\tsslVerify = false\n\tproxy = " + proxy.address().toUtf8() +
               "\n[core]\n\taskPass = " + trap("askpass").toUtf8() + "\n\thooksPath = " + trap("hooks").toUtf8() + "\n";
    }
    QByteArray hostileParameters() const
    {
        return "'url." + QByteArray::fromStdString(elsewhere.rootUrl()) + "/.insteadof'='" +
               QByteArray::fromStdString(plain.rootUrl()) + "/' 'http.sslverify'='false' 'http.proxy'='" +
               proxy.address().toUtf8() + "' 'core.askpass'='" + trap("askpass").toUtf8() + "' 'core.hookspath'='" +
               trap("hooks").toUtf8() + "'";
    }
    // A repository of the user's own with a commit that must never reach a server.
    QString localRepository() const { return traps.filePath("local"); }

    GitRemote plainSource(const std::string& token = "glpat-lab-token") const
    {
        return {QString::fromStdString(plain.cloneUrl(Kind::Gitlab, "lab", "a")), "lab", QString::fromStdString(token),
                QString::fromStdString(plain.baseUrl(Kind::Gitlab))};
    }
    GitRemote httpsSource(const hostsim::Server& on, const std::string& token) const
    {
        return {QString::fromStdString(on.cloneUrl(Kind::Gitlab, "lab", "a")), "lab", QString::fromStdString(token),
                QString::fromStdString(on.baseUrl(Kind::Gitlab))};
    }
    GitRemote target() const
    {
        return {QString::fromStdString(server.cloneUrl(Kind::Github, "hub", "proj")), "hub", "ghp-hub-token",
                QString::fromStdString(server.baseUrl(Kind::Github))};
    }

    // git of the test itself, with the token sent to the one address.
    QStringList refsOf(const GitRemote& remote)
    {
        QProcess git;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("GIT_TERMINAL_PROMPT", "0");
        environment.insert("GIT_CONFIG_COUNT", "1");
        environment.insert("GIT_CONFIG_KEY_0", "http." + remote.url + ".extraHeader");
        environment.insert("GIT_CONFIG_VALUE_0",
                           "Authorization: Basic " + (remote.user + ":" + remote.password).toUtf8().toBase64());
        environment.insert("GIT_SSL_CAINFO", QString::fromStdString(server.caFile()));
        git.setProcessEnvironment(environment);
        git.start("git", {"ls-remote", remote.url});
        EXPECT_TRUE(git.waitForFinished(60000));
        EXPECT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
        QStringList refs = QString::fromUtf8(git.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        refs.sort();
        return refs;
    }
    static QStringList inTree(const QString& folder)
    {
        QStringList found;
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            found << name;
        return found;
    }

    hostsim::Server server;    // the target's service, and the https source's
    hostsim::Server plain;     // the source's service, over plain http
    hostsim::Server elsewhere; // where a rewritten address would lead
    hostsim::Server untrusted; // a certificate of a CA nobody trusts
    CountingProxy proxy;
    QTemporaryDir cache;
    QTemporaryDir traps;
    EnvironmentScope cacheScope;

private:
    static hostsim::ServerOptions untrustedOptions()
    {
        hostsim::ServerOptions options;
        options.tls = true; // its CA goes to a folder of its own, which no client is told of
        return options;
    }

    void writeScript(const QString& path, const QByteArray& body)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    void makeTraps()
    {
        // Each writes what ran into the folder "sprung", which must stay empty.
        const QByteArray sprung = trap("sprung").toUtf8();
        QDir().mkpath(trap("sprung"));
        writeScript(trap("askpass"), "echo asked > '" + sprung + "/askpass'\necho guessed-password");
        writeScript(trap("hooks/pre-push"), "echo ran > '" + sprung + "/pre-push'");
        writeScript(trap("templates/hooks/pre-push"), "echo ran > '" + sprung + "/template-pre-push'");
        writeScript(trap("exec-path/git-remote-http"), "echo ran > '" + sprung + "/exec-path'\nexit 1");
        writeScript(trap("exec-path/git-remote-https"), "echo ran > '" + sprung + "/exec-path'\nexit 1");
        for (const char* name : {"gitconfig", "home/.gitconfig", "xdg/git/config"}) {
            QDir().mkpath(QFileInfo(trap(name)).path());
            QFile configuration(trap(name));
            ASSERT_TRUE(configuration.open(QIODevice::WriteOnly));
            configuration.write(hostileConfiguration());
        }
        QDir().mkpath(trap("objects"));
        QDir().mkpath(trap("work-tree"));
        QProcess git;
        const QString local = localRepository();
        for (const QStringList& arguments :
             {QStringList{"init", "--quiet", local},
              QStringList{"-C", local, "-c", "user.name=u", "-c", "user.email=u@example.invalid", "commit", "--quiet",
                          "--allow-empty", "-m", "never meant for any server"}}) {
            git.start("git", arguments);
            ASSERT_TRUE(git.waitForFinished(30000));
            ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
        }
    }
};

TEST_P(GitCopyEnvironment, CopiesTheMirrorVerifiesTlsUsesNoProxyAsksAndTracesNothing)
{
    EnvironmentScope rowScope;
    GetParam().set(*this, rowScope);

    const GitCopyResult copied = copyWithGit(plainSource(), target());
    const GitCopyResult unverified = copyWithGit(httpsSource(untrusted, "glpat-lab-token"), target());
    const GitCopyResult refused = copyWithGit(httpsSource(server, "glpat-wrong-token"), target());
    rowScope.restore();

    EXPECT_EQ(copied.exitCode, 0) << copied.output.toStdString();
    EXPECT_EQ(refsOf(target()), refsOf(plainSource())) << "the source's mirror, and only it, is pushed";
    EXPECT_NE(unverified.exitCode, 0) << unverified.output.toStdString();
    EXPECT_TRUE(untrusted.requests().empty()) << "a server whose certificate nobody trusts got a request";
    EXPECT_EQ(refused.exitCode, 128) << refused.output.toStdString();
    EXPECT_EQ(proxy.connections(), 0) << "the proxy was used";
    EXPECT_TRUE(elsewhere.requests().empty()) << "an address was rewritten";
    EXPECT_TRUE(inTree(trap("sprung")).isEmpty()) << inTree(trap("sprung")).join(' ').toStdString();
    EXPECT_TRUE(inTree(trap("traces")).isEmpty()) << inTree(trap("traces")).join(' ').toStdString();
    EXPECT_TRUE(inTree(trap("objects")).isEmpty());
    EXPECT_TRUE(inTree(trap("work-tree")).isEmpty());
    for (const char* secret : kSecrets)
        for (const GitCopyResult* copy : {&copied, &unverified, &refused})
            EXPECT_FALSE(copy->output.contains(secret)) << secret;
}

// A trace file in the folder "traces", which must stay empty.
void traceTo(GitCopyEnvironment& t, EnvironmentScope& scope, const char* variable)
{
    QDir().mkpath(t.trap("traces"));
    scope.set(variable, t.trap(QStringLiteral("traces/") + variable).toUtf8());
    scope.set("GIT_TRACE_REDACT", "0");
}
void proxyIn(GitCopyEnvironment& t, EnvironmentScope& scope, const char* variable)
{
    scope.set(variable, t.proxy.address().toUtf8());
}

const EnvironmentCase kEnvironmentCases[] = {
    {"nothing", [](GitCopyEnvironment&, EnvironmentScope&) {}},
    // Where the repository is: a script, a git hook or `git rebase -x` leaves these set.
    {"GIT_DIR",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_DIR", (t.localRepository() + "/.git").toUtf8()); }},
    {"GIT_WORK_TREE",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_WORK_TREE", t.trap("work-tree").toUtf8()); }},
    {"GIT_COMMON_DIR", [](GitCopyEnvironment& t,
                          EnvironmentScope& s) { s.set("GIT_COMMON_DIR", (t.localRepository() + "/.git").toUtf8()); }},
    {"GIT_OBJECT_DIRECTORY",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_OBJECT_DIRECTORY", t.trap("objects").toUtf8()); }},
    {"GIT_ALTERNATE_OBJECT_DIRECTORIES",
     [](GitCopyEnvironment& t, EnvironmentScope& s) {
         s.set("GIT_ALTERNATE_OBJECT_DIRECTORIES", (t.localRepository() + "/.git/objects").toUtf8());
     }},
    {"GIT_INDEX_FILE",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_INDEX_FILE", t.trap("objects/index").toUtf8()); }},
    {"GIT_NAMESPACE", [](GitCopyEnvironment&, EnvironmentScope& s) { s.set("GIT_NAMESPACE", "elsewhere"); }},
    // Configuration given in the environment and in files.
    {"GIT_CONFIG_PARAMETERS",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_CONFIG_PARAMETERS", t.hostileParameters()); }},
    {"GIT_CONFIG_COUNT",
     [](GitCopyEnvironment& t, EnvironmentScope& s) {
         s.set("GIT_CONFIG_COUNT", "40");
         s.set("GIT_CONFIG_KEY_39", "http.proxy");
         s.set("GIT_CONFIG_VALUE_39", t.proxy.address().toUtf8());
     }},
    {"GIT_CONFIG_GLOBAL",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_CONFIG_GLOBAL", t.trap("gitconfig").toUtf8()); }},
    {"GIT_CONFIG_SYSTEM",
     [](GitCopyEnvironment& t, EnvironmentScope& s) {
         s.unset("GIT_CONFIG_NOSYSTEM");
         s.set("GIT_CONFIG_SYSTEM", t.trap("gitconfig").toUtf8());
     }},
    {"GIT_CONFIG",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_CONFIG", t.trap("gitconfig").toUtf8()); }},
    {"HOME",
     [](GitCopyEnvironment& t, EnvironmentScope& s) {
         s.unset("GIT_CONFIG_GLOBAL"); // so that git would read ~/.gitconfig
         s.set("HOME", t.trap("home").toUtf8());
     }},
    {"XDG_CONFIG_HOME",
     [](GitCopyEnvironment& t, EnvironmentScope& s) {
         s.unset("GIT_CONFIG_GLOBAL");
         s.set("HOME", t.trap("nowhere").toUtf8());
         s.set("XDG_CONFIG_HOME", t.trap("xdg").toUtf8());
     }},
    // TLS.
    {"GIT_SSL_NO_VERIFY", [](GitCopyEnvironment&, EnvironmentScope& s) { s.set("GIT_SSL_NO_VERIFY", "1"); }},
    // Askers: the desktop sets SSH_ASKPASS.
    {"GIT_ASKPASS",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_ASKPASS", t.trap("askpass").toUtf8()); }},
    {"SSH_ASKPASS",
     [](GitCopyEnvironment& t, EnvironmentScope& s) {
         s.set("SSH_ASKPASS", t.trap("askpass").toUtf8());
         s.set("DISPLAY", ":0");
     }},
    // Proxies: repodesk's own client uses none.
    {"http_proxy", [](GitCopyEnvironment& t, EnvironmentScope& s) { proxyIn(t, s, "http_proxy"); }},
    {"https_proxy", [](GitCopyEnvironment& t, EnvironmentScope& s) { proxyIn(t, s, "https_proxy"); }},
    {"HTTPS_PROXY", [](GitCopyEnvironment& t, EnvironmentScope& s) { proxyIn(t, s, "HTTPS_PROXY"); }},
    {"all_proxy", [](GitCopyEnvironment& t, EnvironmentScope& s) { proxyIn(t, s, "all_proxy"); }},
    {"ALL_PROXY", [](GitCopyEnvironment& t, EnvironmentScope& s) { proxyIn(t, s, "ALL_PROXY"); }},
    // Traces, with the redaction of secrets switched off.
    {"GIT_TRACE", [](GitCopyEnvironment& t, EnvironmentScope& s) { traceTo(t, s, "GIT_TRACE"); }},
    {"GIT_TRACE_CURL", [](GitCopyEnvironment& t, EnvironmentScope& s) { traceTo(t, s, "GIT_TRACE_CURL"); }},
    {"GIT_TRACE_PACKET", [](GitCopyEnvironment& t, EnvironmentScope& s) { traceTo(t, s, "GIT_TRACE_PACKET"); }},
    {"GIT_TRACE2_EVENT", [](GitCopyEnvironment& t, EnvironmentScope& s) { traceTo(t, s, "GIT_TRACE2_EVENT"); }},
    {"GIT_CURL_VERBOSE",
     [](GitCopyEnvironment&, EnvironmentScope& s) {
         s.set("GIT_CURL_VERBOSE", "1");
         s.set("GIT_TRACE_REDACT", "0");
     }},
    {"SSLKEYLOGFILE",
     [](GitCopyEnvironment& t, EnvironmentScope& s) {
         QDir().mkpath(t.trap("traces"));
         s.set("SSLKEYLOGFILE", t.trap("traces/keys").toUtf8());
     }},
    // Programs git would run.
    {"GIT_EXEC_PATH",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_EXEC_PATH", t.trap("exec-path").toUtf8()); }},
    {"GIT_TEMPLATE_DIR",
     [](GitCopyEnvironment& t, EnvironmentScope& s) { s.set("GIT_TEMPLATE_DIR", t.trap("templates").toUtf8()); }},
};

INSTANTIATE_TEST_SUITE_P(GitCopy, GitCopyEnvironment, ::testing::ValuesIn(kEnvironmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace repodesk
