#include "repodesk/window/owner_selector.h"

#include "repodesk/engine/http/answer_text.h"

namespace repodesk {

namespace {

const char* const kOwnEntry = "(own listing)";

} // namespace

OwnerSelector::OwnerSelector(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("OwnerBox"));
    setToolTip(QStringLiteral("<p>Whose repositories List, Create and Delete work on: the account's own listing, "
                              "or one of its organisations, groups or workspaces (listed when this opens).</p>"));
    // Narrow at the window's smallest, as wide as the account selector when there is room.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    setMaximumWidth(160);
    reset();
}

void OwnerSelector::reset()
{
    owners_.clear();
    clear();
    addItem(QString::fromLatin1(kOwnEntry));
}

void OwnerSelector::setOwners(const std::vector<Owner>& owners)
{
    owners_ = owners;
    clear();
    addItem(QString::fromLatin1(kOwnEntry));
    // The first is the account's own: its entry stands for it.
    for (size_t i = 1; i < owners_.size(); ++i)
        addItem(shownLine(owners_[i].fullPath) + QStringLiteral(" (") + ownerKindWord(owners_[i].kind) +
                QLatin1Char(')'));
}

const Owner* OwnerSelector::chosen() const
{
    const int index = currentIndex();
    return index > 0 && size_t(index) < owners_.size() ? &owners_[size_t(index)] : nullptr;
}

void OwnerSelector::showPopup()
{
    if (owners_.empty()) {
        emit popupAsked();
        if (owners_.empty())
            return;
    }
    QComboBox::showPopup();
}

} // namespace repodesk
