#include "repodesk/engine/migration/git_copy.h"
#include "common/core/secret_mask.h"

#include "common/core/settings.h"
#include "gitrun/run_console_command.h"
#include "repodesk/engine/migration/clone_address.h"
#include "repodesk/engine/migration/mirror_folder.h"
#include "repodesk/engine/services/request_bodies.h"

#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace repodesk {

namespace {

QString basicValue(const GitRemote& remote)
{
    return QString::fromLatin1((remote.user + QLatin1Char(':') + remote.password).toUtf8().toBase64());
}

// What the user's environment must not tell git: where the repository and its configuration
// are (GIT_DIR, GIT_CONFIG_*, ...), to skip TLS checks (GIT_SSL_NO_VERIFY), whom to ask for a
// password (GIT_ASKPASS, the desktop's SSH_ASKPASS), where to trace (GIT_TRACE*), which
// programs to run (GIT_EXEC_PATH, GIT_TEMPLATE_DIR): every GIT_* variable; then curl's proxies,
// which repodesk's own client never uses, and its TLS key log.
bool leftOutOfGit(std::string_view name)
{
    const QString upper = QString::fromUtf8(name.data(), qsizetype(name.size())).toUpper();
    return upper.startsWith(QLatin1String("GIT_")) || upper.endsWith(QLatin1String("_PROXY")) ||
           upper == QLatin1String("SSH_ASKPASS") || upper == QLatin1String("SSLKEYLOGFILE");
}

// git's configuration for one run, through its environment, in place of the user's and the
// system's files: the remote's credentials as a header sent to that address only; only http
// and https, even after a redirect or for a submodule; no redirect, which would take the header
// (and the remote) to another address; TLS verified, no proxy, an asker that always fails, so
// that git never waits for a password; the same give-up rule as the HTTP client (below 1 byte/s
// for 60 s); and no credential helper, so that git neither uses the user's stored credentials
// nor stores ours.
gitrun::EnvironmentEntries environmentFor(const GitRemote& remote)
{
    const std::pair<std::string, std::string> settings[] = {
        {"http." + remote.url.toStdString() + ".extraHeader",
         "Authorization: Basic " + basicValue(remote).toStdString()},
        {"protocol.allow", "never"},
        {"protocol.http.allow", "always"},
        {"protocol.https.allow", "always"},
        {"http.sslVerify", "true"},
        {"http.proxy", ""}, // empty: no proxy at all
        {"core.askPass", "false"},
        {"http.lowSpeedLimit", "1"},
        {"http.lowSpeedTime", "60"},
        {"http.followRedirects", "false"},
        {"credential.helper", ""}, // an empty value clears the list read so far
    };
    gitrun::EnvironmentEntries entries{"GIT_TERMINAL_PROMPT=0", "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_SYSTEM=/dev/null",
                                       "GIT_CONFIG_GLOBAL=/dev/null",
                                       "GIT_CONFIG_COUNT=" + std::to_string(std::size(settings))};
    for (size_t i = 0; i < std::size(settings); ++i) {
        entries.push_back("GIT_CONFIG_KEY_" + std::to_string(i) + "=" + settings[i].first);
        entries.push_back("GIT_CONFIG_VALUE_" + std::to_string(i) + "=" + settings[i].second);
    }
    // git's own variable, which outranks its configuration files.
    if (!common::caBundlePath().isEmpty())
        entries.push_back("GIT_SSL_CAINFO=" + common::caBundlePath().toStdString());
    return entries;
}

QString withoutSecrets(QString text, const GitRemote& source, const GitRemote& target)
{
    for (const GitRemote* remote : {&source, &target}) {
        for (const QString& secret : {basicValue(*remote), remote->password})
            if (!secret.isEmpty())
                text.replace(secret, common::masked(secret));
    }
    return text;
}

// The runner splits its argument text at blanks and groups words in double quotes.
QString quoted(const QString& word)
{
    return QLatin1Char('"') + word + QLatin1Char('"');
}

} // namespace

GitCopyResult copyWithGit(const GitRemote& source, const GitRemote& target, gitrun::RunStop* stop)
{
    GitCopyResult result;
    for (const GitRemote* remote : {&source, &target}) {
        const QString refusal = cloneAddressRefusal(remote->url, remote->accountBase);
        if (!refusal.isEmpty()) {
            result.output = QStringLiteral("git copy refused: ") + refusal + QStringLiteral(": ") + remote->url;
            return result;
        }
    }
    const MirrorFolder work;
    if (!work.isValid()) {
        result.output = QStringLiteral("git copy: ") + work.errorString();
        return result;
    }
    const QString mirror = work.filePath(QStringLiteral("mirror.git"));
    if (mirror.contains(QLatin1Char('"'))) {
        result.output = QStringLiteral("git copy: unusable folder for the mirror ") + mirror;
        return result;
    }

    int32_t exitCode = -1;
    QString output = gitrun::RunConsoleCommand(QStringLiteral("git"),
                                               QStringLiteral("clone --mirror -- ") + quoted(source.url) +
                                                   QLatin1Char(' ') + quoted(mirror),
                                               exitCode, environmentFor(source), stop, leftOutOfGit);
    if (exitCode != 0) {
        output += QStringLiteral("git copy: clone of %1 failed with exit code %2").arg(source.url).arg(exitCode);
    } else {
        exitCode = -1;
        // The branches and tags only, forced as a mirror push is: a mirror also holds the source's
        // hidden refs (refs/pull/*, refs/merge-requests/*), which github refuses, failing a push
        // whose branches arrived.
        output += gitrun::RunConsoleCommand(QStringLiteral("git"),
                                            QStringLiteral("-C ") + quoted(mirror) + QStringLiteral(" push -- ") +
                                                quoted(target.url) +
                                                QStringLiteral(" +refs/heads/*:refs/heads/* +refs/tags/*:refs/tags/*"),
                                            exitCode, environmentFor(target), stop, leftOutOfGit);
        if (exitCode != 0)
            output += QStringLiteral("git copy: push to %1 failed with exit code %2").arg(target.url).arg(exitCode);
    }
    result.exitCode = exitCode;
    result.output = withoutSecrets(output, source, target);
    return result;
}

} // namespace repodesk
