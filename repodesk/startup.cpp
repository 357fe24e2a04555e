// Start-up: repository name, credentials file choice, key prompt, account loading,
// and the account selector.
#include "common/app_frame.h"
#include "credentials/credentials_file.h"
#include "gitrun/directory_part.h"
#include "repodesk/Unit1.h"
#include "repodesk/kinds.h"
#include "repodesk/prompts.h"
#include "ui_Unit1.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QUrl>
#include <algorithm>
#include <stdexcept>

namespace repodesk {
namespace {

// The name of the directory that holds the argument's path: "C:\src\my repo\readme.txt"
// and "C:\src\my repo\" both give "my repo"; a bare name gives an empty text.
QString directoryNameOf(const QString& argument)
{
    QString directory;
    try {
        directory = gitrun::directoryPart(argument);
    } catch (const gitrun::PathError& e) {
        throw std::runtime_error(std::string("The command-line argument is not a usable path: ") + e.what());
    }
    const qsizetype separator = std::max(directory.lastIndexOf(QLatin1Char('/')),
                                         directory.lastIndexOf(QLatin1Char('\\')));
    return directory.mid(separator + 1);
}

QString masked(const QString& secret) { return QString(secret.size(), QLatin1Char('*')); }

// The selectors keep their width on the form; their lists open as wide as the longest
// label, so every account can be told apart.
void widenListToLongestItem(QComboBox* box)
{
    QAbstractItemView* list = box->view();
    const int frame = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(list->sizeHintForColumn(0) + frame);
}

// The credentials files of the first folder that holds either one; empty texts for
// the files that folder lacks.
struct CredentialsFiles {
    QString plain;
    QString encrypted;
};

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

bool isHttpAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

}  // namespace

void TForm1::startUp(const QStringList& arguments, const CredentialsFolders& folders)
{
    if (!arguments.isEmpty())
        ui->LabeledEdit1->setText(directoryNameOf(arguments.first()));
    ui->LabeledEdit1->setText(ui->LabeledEdit1->text().replace(QLatin1Char(' '), QLatin1Char('-')));

    const CredentialsFiles files = findCredentialsFiles(folders);
    if (!files.plain.isEmpty()) {
        loadAccounts(files.plain, false);
    } else {
        QString encryptedPath = files.encrypted;
        if (encryptedPath.isEmpty()) {
            prompts_.message(this, QStringLiteral("urls-pats.txt needed"));
            // The dialog opens where the next start would find the file, made if missing.
            if (!folders.userConfig.isEmpty())
                makePrivateFolder(folders.userConfig);
            encryptedPath = prompts_.chooseFile(this, folders.userConfig);
            if (encryptedPath.isEmpty())
                throw common::QuietExit();
        }
        key_ = prompts_.askKey(this);
        loadAccounts(encryptedPath, true);
        // The cipher carries no check of its own, so a wrong key shows up here or never:
        // every base address deciphers to an http(s) address under the right one (an
        // empty line stays empty under any key).
        const auto fits = [](const QString& url) { return url.isEmpty() || isHttpAddress(url); };
        if (!std::all_of(accounts_.urls.cbegin(), accounts_.urls.cend(), fits))
            throw std::runtime_error("The key does not fit urls-pats.txt.");
    }
    if (accounts_.size() == 0)
        throw std::runtime_error("The credentials file holds no account: an account takes 5 lines, "
                                 "not counting lines that begin with \"#\".");

    ui->ComboBox1->setCurrentIndex(0);
    ComboBox1Change(ui->ComboBox1->currentIndex());
}

void TForm1::loadAccounts(const QString& path, bool encrypted)
{
    Codec1.Password(key_);
    const QStringList lines = credentials::withoutComments(credentials::readLines(path));

    // The selectors' change events wait until the lists are complete.
    const QSignalBlocker blockAccounts(ui->ComboBox1);
    const QSignalBlocker blockTargets(ui->ComboBox2);
    QStringList memoLines;
    for (int r = 0; r < credentials::recordCount(lines); ++r) {
        const QString& label = lines[5 * r + 1];
        const bool target = label.contains(QLatin1String("gitea")) || label.contains(QLatin1String("github"));
        memoLines << label;
        accounts_.labels << label;
        accounts_.kinds.push_back(requestKind(label));
        if (target) {
            ui->ComboBox2->addItem(label);
            targets_.labels << label;
            targets_.kinds.push_back(targetKind(label));
        }
        ui->ComboBox1->addItem(label);

        QStringList* lists[] = {&accounts_.urls, &accounts_.ids, &accounts_.pats};
        QStringList* targetLists[] = {&targets_.urls, &targets_.ids, &targets_.pats};
        for (int field = 0; field < 3; ++field) {
            const QString& line = lines[5 * r + 2 + field];
            const QString text = encrypted ? Codec1.DecryptAnsiString(line) : line;
            memoLines << (field == 2 ? masked(text) : text);
            *lists[field] << text;
            if (target)
                *targetLists[field] << text;
        }
    }
    // The target selector shows the target that Migrate uses until another is chosen: the
    // first one, or none. Selecting it here leaves the Migrate button as it is.
    ui->ComboBox2->setCurrentIndex(targets_.size() > 0 ? 0 : -1);
    widenListToLongestItem(ui->ComboBox1);
    widenListToLongestItem(ui->ComboBox2);
    if (!memoLines.isEmpty())
        ui->Memo1->appendLine(memoLines.join(QLatin1Char('\n')));
}

void TForm1::ComboBox1Change(int index)
{
    // Typed text that names no account leaves the selection as it was.
    if (index < 0 || index >= accounts_.size())
        return;
    currentAccount_ = index;
    currentKind_ = kindWord(accounts_.labels[index], kSelectionOrder);
    ui->Prefix->setText(currentKind_);
}

}  // namespace repodesk
