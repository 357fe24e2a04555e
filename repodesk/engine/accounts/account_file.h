#pragma once
// The credentials file as accounts, without a window: where it is looked for, reading it
// (plain or enciphered), and whether a key fits it. repodesk and repodesk-cli read it alike.
#include "repodesk/engine/accounts/account_lists.h"
#include "repodesk/engine/accounts/credentials_folders.h"

#include <QString>
#include <QStringList>

namespace repodesk {

// The credentials files of the first folder that holds either one; empty texts for the
// files that folder lacks. In a folder the plain file wins.
struct CredentialsFiles {
    QString plain;
    QString encrypted;
};
CredentialsFiles findCredentialsFiles(const CredentialsFolders& folders);

struct AccountFile {
    AccountLists accounts; // every account, in file order
    // The migration targets: accounts whose label names gitea or github, with the kind a
    // target's requests take.
    AccountLists targets;
    QStringList shownLines; // label, address, id and masked token of each account, as the log shows them
    // That other users may read the file, with the command that mends it; empty when they may not.
    QString warning;
};

// Reads the file; key deciphers an enciphered one. File errors raise std::exception: a file
// that is not a regular file or that other users may change is refused (credentials/file_access.h).
AccountFile readAccountFile(const QString& path, bool encrypted, const QString& key);

// The cipher carries no check of its own, so a wrong key shows up here or never: every
// base address deciphers to an http(s) address under the right one (an empty line stays
// empty under any key).
bool keyFits(const AccountLists& accounts);

} // namespace repodesk
