#pragma once
// The owner selector beside the account selector: the account's own listing first, then the
// organisations, groups or workspaces its token reaches. It asks for them (popupAsked) the
// first time it opens for an account; until they are there it holds the first entry alone.
#include "repodesk/engine/accounts/owner.h"

#include <QComboBox>
#include <vector>

namespace repodesk {

class OwnerSelector : public QComboBox {
    Q_OBJECT

public:
    explicit OwnerSelector(QWidget* parent = nullptr);

    // The account's own entry alone, its owners not asked for yet.
    void reset();
    // owners: the account's own first, as listOwners gives them.
    void setOwners(const std::vector<Owner>& owners);
    bool hasOwners() const { return !owners_.empty(); }
    // The chosen owner; none for the account's own listing.
    const Owner* chosen() const;

    void showPopup() override;

signals:
    // Opened before the owners are there: the window lists them and calls setOwners.
    void popupAsked();

private:
    std::vector<Owner> owners_;
};

} // namespace repodesk
