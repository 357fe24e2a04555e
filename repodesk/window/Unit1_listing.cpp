// Listing the repositories of the current account: the window's side.
#include "common/core/secret_mask.h"
#include "common/widgets/captions.h"
#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/services/request_bodies.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

#include <algorithm>

namespace repodesk {

namespace {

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
    const Account account = chosenAccount(index);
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
        setMigrateEnabled(false, QStringLiteral("a bitbucket account was listed"));
    common::setCaption(ui->Label2, kindName(account.kind));
    common::setCaption(ui->Label5, kindName(account.kind));
    common::setCaption(ui->Label1, service->listingAddress());
    return true;
}

void TForm1::listOn(RunContext& run, int index, const Account& account)
{
    run.toWindow([this, index] { listingAccount_ = index; });
    const std::unique_ptr<HostingService> service = makeService(account, clients_);
    const auto showRows = [this, &run](ListingRows rows) {
        auto shared = std::make_shared<const ListingRows>(std::move(rows));
        run.toWindow([this, shared] { listingFeed_->add(shared); });
    };
    auto result = std::make_shared<const ListingResult>(listAccount(*service, clients_, run, showRows));
    // The new rows: what the target holds is asked again, unless the user stopped.
    if (!run.stopRequested())
        run.toWindow([this] { onTargetDue_ = true; });
    run.toWindow([this, account, result] {
        showListingEnd(*result);
        showAccountBoxes(account);
    });
}

void TForm1::showAccountBoxes(const Account& account)
{
    ui->id->setText(account.id);
    ui->pat->setText(common::masked(account.pat));
}

void TForm1::showListingRows(const ListingPagesShown& pages)
{
    DisplayBatch::Scope display(displayBatch_, ui->Memo1);
    std::vector<RepoRecord> records;
    const Account listed = accounts_.at(listingAccount_);
    for (const std::shared_ptr<const ListingRows>& rows : pages) {
        if (rows->first) {
            responseKind_ = rows->responseKind;
            displayBatch_.replaceAll(QString());
            table_->clear();
            records.clear();
            listedAccount_ = listingAccount_;
        }
        for (const ListedRepository& repository : rows->repositories)
            records.push_back(showRepository(repository, ownedByAccount(repository, listed)));
    }
    table_->addRows(std::move(records));
}

bool TForm1::rowsInSight(const ListingRows& rows) const
{
    const QTreeView* view = ui->ListView1;
    const QModelIndex top = view->indexAt(QPoint(0, 0));
    const QModelIndex bottom = view->indexAt(QPoint(0, view->viewport()->height() - 1));
    // A table that does not fill its view yet shows whatever comes.
    if (rows.first || !top.isValid() || !bottom.isValid())
        return true;
    return std::any_of(rows.repositories.begin(), rows.repositories.end(), [&](const ListedRepository& repository) {
        const int place = table_->placeOf(repository.name);
        return place >= top.row() && place <= bottom.row();
    });
}

void TForm1::showListingEnd(const ListingResult& result)
{
    listingFeed_->flush();
    // The table stays empty; the log and the status strip say why.
    if (!result.refused.isEmpty()) {
        ui->Memo1->appendLine(result.refused);
        runSaid_ = result.refused;
    }
    // What was shown stays; the failure goes to the error box.
    if (result.failure)
        std::rethrow_exception(result.failure);
    if (!result.cut.isEmpty())
        ui->Memo1->appendLine(result.cut);
    if (!result.cancelled.isEmpty())
        ui->Memo2->appendLine(result.cancelled);
}

RepoRecord TForm1::showRepository(const ListedRepository& repository, bool ownRepository)
{
    const QString position = QString::number(repository.position);
    displayBatch_.addLine(QString());
    displayBatch_.addLine(position + QString(40, QLatin1Char('-')));
    displayBatch_.addLine(QStringLiteral("name: ") + shownLine(repository.name));
    RepoRecord row;
    row.caption = position;
    row.name = repository.name;
    row.owner = repository.owner.value_or(QString());
    row.slug = repository.slug;
    row.markedOn = repository.markedOn;
    // Only where it is not the account's own: a listing holds others' repositories too.
    if (!ownRepository)
        displayBatch_.addLine(QStringLiteral("owner: ") + shownLine(row.owner));
    if (repository.markedOn)
        displayBatch_.addLine(repository.markedOn->isEmpty()
                                  ? QStringLiteral("marked for deletion")
                                  : QStringLiteral("marked for deletion: ") + shownLine(*repository.markedOn));

    if (repository.probe || repository.probeFailed) {
        displayBatch_.setCaption(ui->Label2, QStringLiteral("bitbucket"));
        if (repository.probeFailed)
            return row;
        // Each commits answer replaces the log, as it always has.
        displayBatch_.replaceAll(shownText(answerText(repository.probe->answer.body)));
        row.empty = repository.probe->empty;
    } else if (repository.empty) {
        displayBatch_.setCaption(ui->Label5, repository.emptyShown);
        displayBatch_.addLine(QStringLiteral("empty: ") + trueOrFalse(*repository.empty));
        row.empty = repository.empty;
    }

    if (!repository.cloneUrl)
        return row;
    displayBatch_.addLine(QStringLiteral("clone_url: ") + shownLine(*repository.cloneUrl));
    row.clone_url = *repository.cloneUrl;
    if (!repository.description)
        return row;
    displayBatch_.addLine(QStringLiteral("description: ") + shownLine(*repository.description));
    row.description = *repository.description;
    if (repository.path) {
        displayBatch_.addLine(QStringLiteral("path: ") + shownLine(*repository.path));
        row.path = *repository.path;
    }
    if (repository.id) {
        displayBatch_.addLine(QStringLiteral("id: ") + *repository.id);
        row.id = *repository.id;
    }
    if (!repository.date)
        return row;
    displayBatch_.addLine(QStringLiteral("date: ") + shownLine(*repository.date));
    if (!repository.privateShown)
        return row;
    displayBatch_.addLine(QStringLiteral("private: ") + shownLine(*repository.privateShown));
    if (!repository.complete)
        return row;
    displayBatch_.addLine(QStringLiteral("clone_url: ") + shownLine(*repository.cloneUrl));
    displayBatch_.setCaption(ui->Label3, position);
    return row;
}

} // namespace repodesk
