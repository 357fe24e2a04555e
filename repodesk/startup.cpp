// Start-up: repository name, credentials file choice, key prompt, account loading,
// and the account selector.
#include "common/app_frame.h"
#include "credentials/credentials_file.h"
#include "gitrun/directory_part.h"
#include "repodesk/Unit1.h"
#include "repodesk/kinds.h"
#include "repodesk/prompts.h"
#include "ui_Unit1.h"

#include <QDir>
#include <QFileInfo>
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

bool isHttpAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !url.host().isEmpty();
}

}  // namespace

void TForm1::startUp(const QStringList& arguments, const QString& programDir)
{
    if (!arguments.isEmpty())
        ui->LabeledEdit1->setText(directoryNameOf(arguments.first()));
    ui->LabeledEdit1->setText(ui->LabeledEdit1->text().replace(QLatin1Char(' '), QLatin1Char('-')));

    const QDir directory(programDir);
    const QString plainPath = directory.filePath(QStringLiteral("noenc-urls-pats.txt"));
    QString encryptedPath = directory.filePath(QStringLiteral("urls-pats.txt"));
    if (QFileInfo::exists(plainPath)) {
        loadAccounts(plainPath, false);
    } else {
        if (!QFileInfo::exists(encryptedPath)) {
            prompts_.message(this, QStringLiteral("urls-pats.txt needed"));
            encryptedPath = prompts_.chooseFile(this);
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

    // The selectors' change events wait until the lists are complete; the target
    // selector keeps its initial text with nothing selected.
    const QSignalBlocker blockAccounts(ui->ComboBox1);
    const QSignalBlocker blockTargets(ui->ComboBox2);
    QStringList memoLines;
    for (int r = 0; r < credentials::recordCount(lines); ++r) {
        const QString& label = lines[5 * r + 1];
        const bool target = label.contains(QLatin1String("gitea")) || label.contains(QLatin1String("github"));
        memoLines << label;
        accounts_.labels << label;
        if (target) {
            ui->ComboBox2->addItem(label);
            targets_.labels << label;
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
    ui->ComboBox2->setCurrentIndex(-1);
    ui->ComboBox2->setEditText(QStringLiteral("ComboBox2"));
    if (!memoLines.isEmpty())
        ui->Memo1->appendPlainText(memoLines.join(QLatin1Char('\n')));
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
