// repodesk-cli: repodesk's accounts and operations from a terminal and from scripts.
#include "common/core/core_dumps.h"
#include "repodesk/engine/accounts/credentials_folders.h"
#include "repodesk_cli/commands.h"
#include "repodesk_cli/completion.h"
#include "repodesk_cli/credentials_session.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Tokens and the key are in memory in clear text.
    common::forbidCoreDumps();
    // Every line goes out as it is written, to a pipe or a file as to a terminal: a run that
    // is killed still leaves the record of what it did (which repositories it deleted).
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    QCoreApplication application(argc, argv);
    using namespace repodesk::cli;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    try {
        const Options options = parseOptions(arguments);
        // These need no credentials file.
        if (options.help) {
            std::fputs(helpText(options.helpTopic).toUtf8().constData(), stdout);
            return 0;
        }
        if (options.version) {
            std::puts("repodesk-cli " REPODESK_VERSION);
            return 0;
        }
        if (options.subcommand == Subcommand::completion) {
            std::fputs(completionScript(options.shell).toUtf8().constData(), stdout);
            return 0;
        }
        if (options.verbose)
            QLoggingCategory::setFilterRules(QStringLiteral("repodesk.http.debug=true"));
        const repodesk::CredentialsFolders folders(QCoreApplication::applicationDirPath(),
                                                   repodesk::userConfigFolder());
        const int code = runCommand(options, openAccounts(folders, options));
        // A script must learn that what it reads is incomplete (a full disk, for one).
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "repodesk-cli: the output could not be written: %s\n", std::strerror(errno));
            return code == 0 ? 1 : code;
        }
        return code;
    } catch (const UsageError& error) {
        std::fprintf(stderr, "repodesk-cli: %s\n", error.what());
        if (error.withUsage)
            std::fprintf(stderr, "\n%s", helpText(QString()).toUtf8().constData());
        return 2;
    }
}
