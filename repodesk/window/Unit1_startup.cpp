// Start-up: repository name, credentials file choice, key prompt, account loading,
// the account selector, and what waits until the window shows.
#include "common/widgets/app_frame.h"
#include "common/widgets/first_expose.h"
#include "gitrun/directory_part.h"
#include "repodesk/engine/accounts/account_file.h"
#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/owner_selector.h"
#include "repodesk/window/prompts.h"
#include "repodesk/window/selector_list.h"
#include "ui_Unit1.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWindow>
#include <algorithm>
#include <stdexcept>
#include <utility>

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
    const qsizetype separator =
        std::max(directory.lastIndexOf(QLatin1Char('/')), directory.lastIndexOf(QLatin1Char('\\')));
    return directory.mid(separator + 1);
}

// What a first start without accounts needs to know: which files, where, and what an
// account looks like in them.
QString credentialsNeededHelp(const CredentialsFolders& folders)
{
    const QString beside = QDir::toNativeSeparators(folders.besideProgram);
    const QString config = QDir::toNativeSeparators(folders.userConfig);
    const QString where = config.isEmpty() ? QStringLiteral("beside the program in ") + beside
                                           : QStringLiteral("beside the program in %1, then in %2").arg(beside, config);
    return QStringLiteral("repodesk reads its accounts from the plain file noenc-urls-pats.txt, or from "
                          "urls-pats.txt that patseal enciphers from it. It looks for them %1.\n\n"
                          "Each account takes five lines: a free line, the label (naming github, gitlab, gitea or "
                          "bitbucket), the base address, the owner and the token, for example:\n\n"
                          "my github\nmy-github-mirror\nhttps://api.github.com\noctocat\nghp_xxxxxxxxxxxxxxxxxxxx\n\n"
                          "Write noenc-urls-pats.txt in %2 and start repodesk again, or pick an enciphered "
                          "urls-pats.txt next.")
        .arg(where, config.isEmpty() ? beside : config);
}

const QString kPickEnciphered = QStringLiteral("Pick the enciphered credentials file (urls-pats.txt, made by patseal)");

} // namespace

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
            prompts_.explain(this, QStringLiteral("urls-pats.txt needed"), credentialsNeededHelp(folders));
            // The dialog opens where the next start would find the file, made if missing.
            if (!folders.userConfig.isEmpty())
                makePrivateFolder(folders.userConfig);
            encryptedPath = prompts_.chooseFile(this, kPickEnciphered, folders.userConfig);
            if (encryptedPath.isEmpty())
                throw common::QuietExit();
        }
        key_ = prompts_.askKey(this);
        loadAccounts(encryptedPath, true);
        if (!keyFits(accounts_))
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
    const AccountFile file = readAccountFile(path, encrypted, key_);
    // The selectors' change events wait until the lists are complete.
    const QSignalBlocker blockAccounts(ui->ComboBox1);
    const QSignalBlocker blockTargets(ui->ComboBox2);
    auto append = [](AccountLists& to, const AccountLists& from) {
        to.labels << from.labels;
        to.urls << from.urls;
        to.ids << from.ids;
        to.pats << from.pats;
        to.kinds.insert(to.kinds.end(), from.kinds.begin(), from.kinds.end());
    };
    append(accounts_, file.accounts);
    append(targets_, file.targets);
    ui->ComboBox1->addItems(file.accounts.labels);
    ui->ComboBox2->addItems(file.targets.labels);
    // The target selector shows the target that Migrate uses until another is chosen: the
    // first one, or none. Selecting it here leaves the Migrate button as it is.
    ui->ComboBox2->setCurrentIndex(targets_.size() > 0 ? 0 : -1);
    targetOwnerSelector_->showAccount(currentTarget_);
    widenListToLongestItem(ui->ComboBox1);
    widenListToLongestItem(ui->ComboBox2);
    if (!file.warning.isEmpty())
        ui->Memo1->appendLine(file.warning);
    if (!file.shownLines.isEmpty())
        ui->Memo1->appendLine(file.shownLines.join(QLatin1Char('\n')));
}

// What the first paint does not need waits until the window is on screen: the default
// description's Japanese text needs a fallback font, whose look-up takes a while (it is
// written unless a description was given before), and the filter box's clear button, shown
// only once the box holds text, an icon from the theme.
void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(shownOnce_, true))
        return;
    common::afterFirstExpose(windowHandle(), [this] {
        filterBox_->setClearButtonEnabled(true);
        if (!ui->LabeledEdit2->text().isEmpty())
            return;
        ui->LabeledEdit2->setText(QStringLiteral("何か説明を書いておく"));
        ui->LabeledEdit2->setCursorPosition(0);
    });
}

void TForm1::ComboBox1Change(int index)
{
    // Typed text that names no account leaves the selection as it was.
    if (index < 0 || index >= accounts_.size())
        return;
    currentAccount_ = index;
    ownerSelector_->showAccount(index);
    currentKind_ = kindWord(accounts_.labels[index], kSelectionOrder);
    ui->Prefix->setText(currentKind_);
}

} // namespace repodesk
