// Listing the repositories of the current account: the window's side.
#include "common/core/secret_mask.h"
#include "common/widgets/captions.h"
#include "repodesk/engine/accounts/kinds.h"
#include "repodesk/engine/services/request_bodies.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/page_shown.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

#include <algorithm>

namespace repodesk {

// The account in its chosen owner and the plain list entry are both copied here, before the run
// starts, so another selection made during the listing does not change what is listed. listOn then
// works inside the run and hands what it shows back through toWindow.
void TForm1::ListClick()
{
    const int index = currentAccount_;
    if (run_->isRunning() || !accounts_.has(index))
        return;
    const Account account = chosenAccount(index);
    // An unknown kind still fills the id and token boxes, but no run starts.
    if (!showListingStart(account)) {
        showAccountBoxes(account);
        return;
    }
    startRun(
        [this, index, account, listed = accounts_.at(index)](RunContext& run) { listOn(run, index, account, listed); });
}

// The service made here only proves the kind known and gives the address for Label1; listOn makes
// its own for the run. False means that there is nothing to list with.
bool TForm1::showListingStart(const Account& account)
{
    const std::unique_ptr<HostingService> service = makeService(account, clients_);
    if (!service) {
        common::setCaption(ui->Label2, QStringLiteral("unknown kind"));
        common::setCaption(ui->Label1, QString());
        return false;
    }
    // A kind that matches neither branch, such as gitea, leaves the Migrate button as it was.
    if (account.kind == HostKind::gitlab || account.kind == HostKind::github)
        setMigrateEnabled(true);
    else if (account.kind == HostKind::bitbucket)
        setMigrateEnabled(false, QStringLiteral("a bitbucket account was listed"));
    common::setCaption(ui->Label2, kindName(account.kind));
    common::setCaption(ui->Label5, kindName(account.kind));
    common::setCaption(ui->Label1, service->listingAddress());
    return true;
}

void TForm1::listOn(RunContext& run, int index, const Account& account, const Account& listed)
{
    // Queued ahead of the pages, so that the first page finds its own account's index here and
    // copies it to listedAccount_. A listing that brings no page leaves listedAccount_ as it was.
    run.toWindow([this, index] { listingAccount_ = index; });
    const std::unique_ptr<HostingService> service = makeService(account, clients_);
    const ListingLabels labels{ui->Label2, ui->Label5, ui->Label3};
    const auto showRows = [this, &run, &listed, labels](const ListingRows& rows) {
        auto page = std::make_shared<PageShown>(pageShown(rows, listed, labels));
        run.toWindow([this, page] { listingFeed_->add(page); });
    };
    auto result = std::make_shared<const ListingResult>(listAccount(*service, clients_, run, showRows));
    // The new rows: what the target holds is asked again, unless the user stopped.
    if (!run.stopRequested())
        run.toWindow([this] { onTargetDue_ = true; });
    // A failure rethrown by showListingEnd skips the account boxes, which then keep their former
    // text.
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

// Pages that arrive together reach the table in one addRows. A first page drops what was gathered
// before it: of pages with 100, 100 and 50 rows, the second being a first page, room is made for
// 250 rows and 150 are added.
void TForm1::showListingRows(const ListingPagesShown& pages)
{
    DisplayBatch display;
    std::vector<TableRow> rows;
    size_t arriving = 0;
    for (const std::shared_ptr<PageShown>& page : pages)
        arriving += page->rows.size();
    rows.reserve(arriving);
    for (const std::shared_ptr<PageShown>& page : pages) {
        if (page->first) {
            responseKind_ = page->responseKind;
            display.replaceAll(QString());
            table_->clear();
            rows.clear();
            listedAccount_ = listingAccount_;
        }
        // The page's content is moved out here, so a page can be shown only once.
        display.add(std::move(page->display));
        rows.insert(rows.end(), std::make_move_iterator(page->rows.begin()), std::make_move_iterator(page->rows.end()));
    }
    display.showIn(ui->Memo1);
    table_->addRows(std::move(rows));
}

bool TForm1::rowsInSight(const PageShown& page) const
{
    const QTableView* view = ui->ListView1;
    const QModelIndex top = view->indexAt(QPoint(0, 0));
    // The height less one is the last pixel line inside the view; indexAt gives an invalid index
    // where no row lies.
    const QModelIndex bottom = view->indexAt(QPoint(0, view->viewport()->height() - 1));
    // A table that does not fill its view yet shows whatever comes.
    if (page.first || !top.isValid() || !bottom.isValid())
        return true;
    // One row in sight is enough: with rows 40 to 70 showing, a page whose names take places 10,
    // 55 and 900 counts.
    return std::any_of(page.rows.begin(), page.rows.end(), [&](const TableRow& row) {
        const int place = table_->placeOf(row.record.name);
        return place >= top.row() && place <= bottom.row();
    });
}

void TForm1::showListingEnd(const ListingResult& result)
{
    // Pages still waiting in the feed are shown first, so that the closing lines follow them and a
    // rethrown failure does not hold them back.
    listingFeed_->flush();
    // The table stays empty; the log and the status strip say why.
    if (!result.refused.isEmpty()) {
        ui->Memo1->appendLine(result.refused);
        runSaid_ = result.refused;
    }
    // What was shown stays; the failure goes to the error box.
    if (result.failure)
        std::rethrow_exception(result.failure);
    // Reached only without a failure, since the rethrow above leaves the method.
    if (!result.cut.isEmpty())
        ui->Memo1->appendLine(result.cut);
    if (!result.cancelled.isEmpty())
        ui->Memo2->appendLine(result.cancelled);
}

} // namespace repodesk
