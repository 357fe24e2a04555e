// The owner selectors: beside the account selector, whose repositories List, Create, Delete
// and Migrate work on; beside the migration target selector, where Migrate puts the copies.
// Each lists its account's organisations, groups or workspaces when it first opens for that
// account and keeps them while the program runs.
#include "common/widgets/app_frame.h"
#include "repodesk/engine/listing/owners_listing.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/owner_selector.h"
#include "ui_Unit1.h"

#include <QHBoxLayout>

namespace repodesk {

namespace {

// The selector beside box, in box's cell of the controls' grid.
void placeBeside(QGridLayout* grid, QComboBox* box, OwnerSelector* selector)
{
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(4);
    grid->removeWidget(box);
    pair->addWidget(box);
    pair->addWidget(selector);
    grid->addLayout(pair, row, column, rowSpan, columnSpan);
}

// An account of lists as its owner selector has it: in the owner chosen there, or itself.
Account inChosenOwner(const AccountLists& lists, int index, const OwnerSelector& selector)
{
    const Account account = lists.at(index);
    const Owner* owner = index == selector.account() ? selector.chosen() : nullptr;
    return owner ? accountInOwner(account, *owner) : account;
}

} // namespace

void TForm1::setUpOwnerSelectors()
{
    ownerSelector_ = new OwnerSelector(QStringLiteral("(own listing)"), this);
    ownerSelector_->setObjectName(QStringLiteral("OwnerBox"));
    ownerSelector_->setToolTip(
        QStringLiteral("<p>Whose repositories List, Create and Delete work on: the account's own listing, "
                       "or one of its organisations, groups or workspaces (listed when this opens).</p>"));
    placeBeside(ui->controlsLayout, ui->ComboBox1, ownerSelector_);
    connect(ownerSelector_, &OwnerSelector::popupAsked, this, [this] { listOwnersIn(ownerSelector_, accounts_); });

    targetOwnerSelector_ = new OwnerSelector(QStringLiteral("(own account)"), this);
    targetOwnerSelector_->setObjectName(QStringLiteral("TargetOwnerBox"));
    targetOwnerSelector_->setToolTip(
        QStringLiteral("<p>Where Migrate puts the copies: the target account itself, or one of its organisations "
                       "(listed when this opens). The \"on target\" column looks there.</p>"));
    placeBeside(ui->controlsLayout, ui->ComboBox2, targetOwnerSelector_);
    connect(targetOwnerSelector_, &OwnerSelector::popupAsked, this,
            [this] { listOwnersIn(targetOwnerSelector_, targets_); });
    // Another place for the copies: what the target holds there.
    connect(targetOwnerSelector_, &QComboBox::activated, this, common::guarded([this] { targetChosen(); }));
}

void TForm1::listOwnersIn(OwnerSelector* selector, const AccountLists& lists)
{
    const int index = selector->account();
    if (run_->isRunning() || !lists.has(index))
        return;
    const Account account = lists.at(index);
    startRun([this, selector, index, account](RunContext& run) {
        const std::unique_ptr<HostingService> service = makeService(account, clients_);
        if (!service)
            return;
        auto listing = std::make_shared<const OwnersListing>(listOwners(*service, run));
        run.toWindow([this, selector, index, listing] {
            if (!listing->failure.isEmpty()) {
                ui->Memo1->appendLine(listing->failure);
                runSaid_ = listing->failure;
                return;
            }
            selector->keep(index, listing->owners);
            if (index == selector->account())
                selector->showPopup();
        });
    });
}

Account TForm1::chosenAccount(int index) const
{
    return inChosenOwner(accounts_, index, *ownerSelector_);
}

Account TForm1::chosenTarget() const
{
    return inChosenOwner(targets_, currentTarget_, *targetOwnerSelector_);
}

} // namespace repodesk
