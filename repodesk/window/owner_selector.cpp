#include "repodesk/window/owner_selector.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk/window/selector_list.h"

namespace repodesk {

OwnerSelector::OwnerSelector(const QString& ownEntry, QWidget* parent) : QComboBox(parent), ownEntry_(ownEntry)
{
    // Wide enough for an owner's name at the window's first size; narrower only when the
    // window is made smaller (its minimum must fit a small screen).
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(7);
    setMinimumWidth(30);
    setMaximumWidth(170);
    fill();
}

void OwnerSelector::showAccount(int account)
{
    // The same account chosen again keeps the owner chosen.
    if (account == account_)
        return;
    account_ = account;
    fill();
}

void OwnerSelector::keep(int account, const std::vector<Owner>& owners)
{
    kept_[account] = owners;
    if (account == account_)
        fill();
}

void OwnerSelector::fill()
{
    clear();
    addItem(ownEntry_);
    // The first is the account's own: its entry stands for it.
    if (const auto owners = kept_.find(account_); owners != kept_.end())
        for (size_t i = 1; i < owners->second.size(); ++i)
            addItem(shownLine(owners->second[i].fullPath) + QStringLiteral(" (") +
                    ownerKindWord(owners->second[i].kind) + QLatin1Char(')'));
    widenListToLongestItem(this);
}

const Owner* OwnerSelector::chosen() const
{
    const auto owners = kept_.find(account_);
    const int index = currentIndex();
    if (owners == kept_.end() || index <= 0 || size_t(index) >= owners->second.size())
        return nullptr;
    return &owners->second[size_t(index)];
}

void OwnerSelector::showPopup()
{
    if (!kept_.contains(account_)) {
        emit popupAsked();
        if (!kept_.contains(account_))
            return;
    }
    QComboBox::showPopup();
}

} // namespace repodesk
