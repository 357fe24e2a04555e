#include "repodesk_cli/credentials_session.h"

#include "repodesk_cli/terminal.h"

#include <cstdio>
#include <exception>

namespace repodesk::cli {

namespace {

QString keyFor(const Options& options)
{
    const std::optional<QString> key =
        options.keyStdin ? readStandardInputLine() : readHiddenLine(QStringLiteral("Key of urls-pats.txt: "));
    if (!key || key->isEmpty())
        throw UsageError(options.keyStdin ? "no key on standard input"
                                          : "urls-pats.txt is enciphered: type its key on a terminal, or give it "
                                            "on standard input with --key-stdin");
    return *key;
}

} // namespace

AccountFile openAccounts(const CredentialsFolders& folders, const Options& options)
{
    const CredentialsFiles files = findCredentialsFiles(folders);
    if (files.plain.isEmpty() && files.encrypted.isEmpty())
        throw UsageError("no credentials file: noenc-urls-pats.txt or urls-pats.txt, beside repodesk-cli or in " +
                         folders.userConfig.toStdString());
    AccountFile file;
    const bool encrypted = files.plain.isEmpty();
    try {
        file = encrypted ? readAccountFile(files.encrypted, true, keyFor(options))
                         : readAccountFile(files.plain, false, QString());
    } catch (const UsageError&) {
        throw;
    } catch (const std::exception& failure) {
        throw UsageError(std::string("the credentials file cannot be read: ") + failure.what());
    }
    if (!file.warning.isEmpty())
        std::fprintf(stderr, "repodesk-cli: warning: %s\n", file.warning.toUtf8().constData());
    if (encrypted && !keyFits(file.accounts))
        throw UsageError("the key does not fit urls-pats.txt");
    if (file.accounts.size() == 0)
        throw UsageError("the credentials file holds no account");
    return file;
}

int accountIndex(const AccountLists& accounts, const QString& labelOrIndex)
{
    const int byLabel = int(accounts.labels.indexOf(labelOrIndex));
    if (byLabel >= 0)
        return byLabel;
    bool isNumber = false;
    const int index = labelOrIndex.toInt(&isNumber);
    if (isNumber && accounts.has(index))
        return index;
    throw UsageError("no account \"" + labelOrIndex.toStdString() + "\"; see the accounts subcommand");
}

} // namespace repodesk::cli
