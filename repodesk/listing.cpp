// Listing the repositories of the current account: the window's side.
#include "common/captions.h"
#include "repodesk/Unit1.h"
#include "repodesk/answer_text.h"
#include "repodesk/kinds.h"
#include "repodesk/repo_table.h"
#include "ui_Unit1.h"

namespace repodesk {

namespace {

QString asterisks(const QString& secret)
{
    return QString(secret.size(), QLatin1Char('*'));
}

QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void TForm1::ListClick()
{
    const int index = currentAccount_;
    if (run_->isRunning() || !accounts_.has(index))
        return;
    const Account account = accounts_.at(index);
    if (!showListingStart(account)) {
        showAccountBoxes(account);
        return;
    }
    startRun([this, index, account](RunContext& run) { listOn(run, index, account); });
}

bool TForm1::showListingStart(const Account& account)
{
    const std::unique_ptr<HostingService> service = makeService(account, clients_);
    if (!service) {
        common::setCaption(ui->Label2, QStringLiteral("unknown kind"));
        common::setCaption(ui->Label1, QString());
        return false;
    }
    if (account.kind == HostKind::gitlab || account.kind == HostKind::github)
        setMigrateEnabled(true);
    else if (account.kind == HostKind::bitbucket)
        setMigrateEnabled(false);
    common::setCaption(ui->Label2, kindName(account.kind));
    common::setCaption(ui->Label5, kindName(account.kind));
    common::setCaption(ui->Label1, service->listingAddress());
    return true;
}

void TForm1::listOn(RunContext& run, int index, const Account& account)
{
    const std::unique_ptr<HostingService> service = makeService(account, clients_);
    auto result = std::make_shared<const ListingResult>(listAccount(*service, clients_, run));
    run.toWindow([this, index, account, result] {
        showListing(index, *result);
        showAccountBoxes(account);
    });
}

void TForm1::showAccountBoxes(const Account& account)
{
    ui->id->setText(account.id);
    ui->pat->setText(asterisks(account.pat));
}

void TForm1::showListing(int account, const ListingResult& result)
{
    responseKind_ = result.responseKind;
    DisplayBatch::Scope display(displayBatch_, ui->Memo1);
    displayBatch_.replaceAll(QString());
    RepoTable table(ui->ListView1);
    table.clear();
    listedAccount_ = account;
    for (const ListedRepository& repository : result.repositories)
        showRepository(table, repository);
    // What was shown stays; the failure goes to the error box.
    if (result.failure)
        std::rethrow_exception(result.failure);
    if (!result.cut.isEmpty())
        displayBatch_.addLine(result.cut);
    if (!result.cancelled.isEmpty())
        ui->Memo2->appendLine(result.cancelled);
}

void TForm1::showRepository(RepoTable& table, const ListedRepository& repository)
{
    const QString position = QString::number(repository.position);
    displayBatch_.addLine(QString());
    displayBatch_.addLine(position + QString(40, QLatin1Char('-')));
    displayBatch_.addLine(QStringLiteral("name: ") + shownLine(repository.name));
    QTreeWidgetItem* row = table.addRow(position, repository.name);

    if (repository.probe || repository.probeFailed) {
        displayBatch_.setCaption(ui->Label2, QStringLiteral("bitbucket"));
        if (repository.probeFailed)
            return;
        // Each commits answer replaces the log, as it always has.
        displayBatch_.replaceAll(shownText(answerText(repository.probe->answer.body)));
        table.setEmptyMark(row, repository.probe->empty);
    } else if (repository.empty) {
        displayBatch_.setCaption(ui->Label5, repository.emptyShown);
        displayBatch_.addLine(QStringLiteral("empty: ") + trueOrFalse(*repository.empty));
        table.setEmptyMark(row, *repository.empty);
    }

    if (!repository.cloneUrl)
        return;
    displayBatch_.addLine(QStringLiteral("clone_url: ") + shownLine(*repository.cloneUrl));
    table.setCloneUrl(row, *repository.cloneUrl);
    if (!repository.description)
        return;
    displayBatch_.addLine(QStringLiteral("description: ") + shownLine(*repository.description));
    table.setDescription(row, *repository.description);
    if (repository.path) {
        displayBatch_.addLine(QStringLiteral("path: ") + shownLine(*repository.path));
        table.setPath(row, *repository.path);
    }
    if (repository.id) {
        displayBatch_.addLine(QStringLiteral("id: ") + *repository.id);
        table.setId(row, *repository.id);
    }
    if (!repository.date)
        return;
    displayBatch_.addLine(QStringLiteral("date: ") + shownLine(*repository.date));
    if (!repository.privateShown)
        return;
    displayBatch_.addLine(QStringLiteral("private: ") + shownLine(*repository.privateShown));
    if (!repository.complete)
        return;
    displayBatch_.addLine(QStringLiteral("clone_url: ") + shownLine(*repository.cloneUrl));
    displayBatch_.setCaption(ui->Label3, position);
}

} // namespace repodesk
