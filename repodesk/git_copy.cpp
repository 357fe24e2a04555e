/*
 * Copies a repository with all its refs by running git twice: a mirror clone of the source into a
 * temporary directory, then a mirror push from there to the target. Each run gets an environment
 * built for its own remote, which carries the credentials instead of the argument text. The push
 * runs only after a clone that exited with 0. The output of both runs is joined and has its
 * secrets masked before it is returned.
 */
#include "repodesk/git_copy.h"

#include "common/settings.h"
#include "gitrun/run_console_command.h"
#include "repodesk/request_bodies.h"

#include <QTemporaryDir>
#include <string>

namespace repodesk {

namespace {

// Base64 of "user:password" in UTF-8: user "u" with password "p" gives "dTpw". Masking calls this
// too, so it looks for exactly the text that was sent.
QString basicValue(const GitRemote& remote)
{
    return QString::fromLatin1((remote.user + QLatin1Char(':') + remote.password).toUtf8().toBase64());
}

// git's configuration for one run: the remote's credentials as a header sent to that
// address only, and the CA bundle the rest of the program uses.
gitrun::EnvironmentEntries environmentFor(const GitRemote& remote)
{
    // With prompts off, git fails on missing credentials instead of waiting at a terminal.
    // GIT_CONFIG_COUNT must match the number of KEY/VALUE pairs, which are numbered from 0.
    gitrun::EnvironmentEntries entries{"GIT_TERMINAL_PROMPT=0", "GIT_CONFIG_COUNT=1",
                                       "GIT_CONFIG_KEY_0=http." + remote.url.toStdString() + ".extraHeader",
                                       "GIT_CONFIG_VALUE_0=Authorization: Basic " + basicValue(remote).toStdString()};
    // git's own variable, which outranks its configuration files.
    if (!common::caBundlePath().isEmpty())
        entries.push_back("GIT_SSL_CAINFO=" + common::caBundlePath().toStdString());
    return entries;
}

QString withoutSecrets(QString text, const GitRemote& source, const GitRemote& target)
{
    for (const GitRemote* remote : {&source, &target}) {
        // The encoded form goes first: replacing a short password inside it would break it up and
        // leave the rest unmatched. Empty secrets are skipped because replacing an empty string
        // would insert text between all characters.
        for (const QString& secret : {basicValue(*remote), remote->password})
            if (!secret.isEmpty())
                text.replace(secret, masked(secret));
    }
    return text;
}

// The runner splits its argument text at blanks and groups words in double quotes.
QString quoted(const QString& word)
{
    return QLatin1Char('"') + word + QLatin1Char('"');
}

} // namespace

GitCopyResult copyWithGit(const GitRemote& source, const GitRemote& target)
{
    GitCopyResult result;
    // A double quote would end the quoted word early and turn the rest of the address into further
    // git arguments.
    for (const QString& word : {source.url, target.url})
        if (word.contains(QLatin1Char('"')) || word.isEmpty()) {
            result.output = QStringLiteral("git copy: unusable address ") + word;
            return result;
        }
    // Deletes the mirror on every return path, so it has to outlive both runs.
    QTemporaryDir work;
    if (!work.isValid()) {
        result.output = QStringLiteral("git copy: no temporary directory: ") + work.errorString();
        return result;
    }
    const QString mirror = work.filePath(QStringLiteral("mirror.git"));
    if (mirror.contains(QLatin1Char('"'))) {
        result.output = QStringLiteral("git copy: unusable temporary directory ") + mirror;
        return result;
    }

    int32_t exitCode = -1;
    QString output = gitrun::RunConsoleCommand(QStringLiteral("git"),
                                               QStringLiteral("clone --mirror ") + quoted(source.url) +
                                                   QLatin1Char(' ') + quoted(mirror),
                                               exitCode, environmentFor(source));
    if (exitCode != 0) {
        output += QStringLiteral("git copy: clone of %1 failed with exit code %2").arg(source.url).arg(exitCode);
    } else {
        // Reset so that the clone's 0 cannot pass for a successful push.
        exitCode = -1;
        // A mirror push also deletes refs on the target that the source does not have.
        output += gitrun::RunConsoleCommand(QStringLiteral("git"),
                                            QStringLiteral("-C ") + quoted(mirror) + QStringLiteral(" push --mirror ") +
                                                quoted(target.url),
                                            exitCode, environmentFor(target));
        if (exitCode != 0)
            output += QStringLiteral("git copy: push to %1 failed with exit code %2").arg(target.url).arg(exitCode);
    }
    // Holds the clone's code if that failed, otherwise the push's, so 0 means both succeeded.
    result.exitCode = exitCode;
    result.output = withoutSecrets(output, source, target);
    return result;
}

} // namespace repodesk
