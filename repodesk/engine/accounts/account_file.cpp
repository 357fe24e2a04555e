#include "repodesk/engine/accounts/account_file.h"
#include "common/core/secret_mask.h"

#include "credentials/credentials_file.h"
#include "credentials/file_access.h"
#include "credentials/tcodec.h"
#include "repodesk/engine/accounts/kinds.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace repodesk {

namespace {

bool isHttpAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

} // namespace

CredentialsFiles findCredentialsFiles(const CredentialsFolders& folders)
{
    for (const QString& folder : {folders.besideProgram, folders.userConfig}) {
        if (folder.isEmpty())
            continue;
        const QDir directory(folder);
        CredentialsFiles files{directory.filePath(QStringLiteral("noenc-urls-pats.txt")),
                               directory.filePath(QStringLiteral("urls-pats.txt"))};
        const bool plain = QFileInfo::exists(files.plain);
        const bool encrypted = QFileInfo::exists(files.encrypted);
        if (!plain && !encrypted)
            continue;
        if (!plain)
            files.plain.clear();
        if (!encrypted)
            files.encrypted.clear();
        return files;
    }
    return {};
}

AccountFile readAccountFile(const QString& path, bool encrypted, const QString& key)
{
    credentials::TCodec codec;
    codec.Password(key);
    const QStringList lines = credentials::withoutComments(credentials::readLines(path));
    AccountFile file;
    file.warning = credentials::readersWarning(path);
    for (int r = 0; r < credentials::recordCount(lines); ++r) {
        const QString& label = lines[5 * r + 1];
        const bool target = label.contains(QLatin1String("gitea")) || label.contains(QLatin1String("github"));
        file.shownLines << label;
        file.accounts.labels << label;
        file.accounts.kinds.push_back(requestKind(label));
        if (target) {
            file.targets.labels << label;
            file.targets.kinds.push_back(targetKind(label));
        }
        QStringList* lists[] = {&file.accounts.urls, &file.accounts.ids, &file.accounts.pats};
        QStringList* targetLists[] = {&file.targets.urls, &file.targets.ids, &file.targets.pats};
        for (int field = 0; field < 3; ++field) {
            const QString& line = lines[5 * r + 2 + field];
            const QString text = encrypted ? codec.DecryptAnsiString(line) : line;
            file.shownLines << (field == 2 ? common::masked(text) : text);
            *lists[field] << text;
            if (target)
                *targetLists[field] << text;
        }
    }
    return file;
}

bool keyFits(const AccountLists& accounts)
{
    const auto fits = [](const QString& url) { return url.isEmpty() || isHttpAddress(url); };
    return std::all_of(accounts.urls.cbegin(), accounts.urls.cend(), fits);
}

} // namespace repodesk
