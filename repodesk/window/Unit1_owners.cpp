// The owner selector: the current account's organisations, groups or workspaces, listed
// when the selector first opens and kept per account while the program runs.
#include "repodesk/engine/listing/owners_listing.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/owner_selector.h"
#include "ui_Unit1.h"

#include <QHBoxLayout>

namespace repodesk {

void TForm1::setUpOwnerSelector()
{
    ownerSelector_ = new OwnerSelector(this);
    // Beside the account selector, in its cell.
    auto* pair = new QHBoxLayout;
    pair->setSpacing(4);
    ui->controlsLayout->removeWidget(ui->ComboBox1);
    pair->addWidget(ui->ComboBox1);
    pair->addWidget(ownerSelector_);
    ui->controlsLayout->addLayout(pair, 0, 0);
    connect(ownerSelector_, &OwnerSelector::popupAsked, this, [this] { listOwnersOfCurrent(); });
}

void TForm1::showOwnersOf(int index)
{
    const auto kept = owners_.find(index);
    if (kept == owners_.end())
        ownerSelector_->reset();
    else
        ownerSelector_->setOwners(kept->second);
}

void TForm1::listOwnersOfCurrent()
{
    const int index = currentAccount_;
    if (run_->isRunning() || !accounts_.has(index))
        return;
    const Account account = accounts_.at(index);
    startRun([this, index, account](RunContext& run) {
        const std::unique_ptr<HostingService> service = makeService(account, clients_);
        if (!service)
            return;
        auto listing = std::make_shared<const OwnersListing>(listOwners(*service, run));
        run.toWindow([this, index, listing] {
            if (!listing->failure.isEmpty()) {
                ui->Memo1->appendLine(listing->failure);
                runSaid_ = listing->failure;
                return;
            }
            owners_[index] = listing->owners;
            if (index == currentAccount_) {
                ownerSelector_->setOwners(listing->owners);
                ownerSelector_->showPopup();
            }
        });
    });
}

Account TForm1::chosenAccount(int index) const
{
    const Account account = accounts_.at(index);
    const Owner* owner = index == currentAccount_ ? ownerSelector_->chosen() : nullptr;
    return owner ? accountInOwner(account, *owner) : account;
}

} // namespace repodesk
