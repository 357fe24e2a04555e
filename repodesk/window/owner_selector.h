#pragma once
// An owner selector: an account's own entry first, then the organisations, groups or
// workspaces its token reaches. It shows one account's at a time and keeps each account's
// owners once listed, while the program runs; it asks for them (popupAsked) the first time it
// opens for an account, and until they are there it holds the own entry alone. The window has
// two: beside the account selector and beside the migration target selector.
#include "repodesk/engine/accounts/owner.h"

#include <QComboBox>
#include <map>
#include <vector>

namespace repodesk {

class OwnerSelector : public QComboBox {
    Q_OBJECT

public:
    // ownEntry: the first entry's text, which stands for the account itself.
    explicit OwnerSelector(const QString& ownEntry, QWidget* parent = nullptr);

    // Shows the owners kept for account (an index into the selector's account list), or the
    // own entry alone when they were not listed yet; -1: no account. The account shown already
    // keeps its choice.
    void showAccount(int account);
    int account() const { return account_; }
    // owners: the account's own first, as listOwners gives them. Kept for account, and shown
    // when account is the one shown.
    void keep(int account, const std::vector<Owner>& owners);
    // The chosen owner of the account shown; none for the account itself.
    const Owner* chosen() const;

    void showPopup() override;

signals:
    // Opened before the shown account's owners are there: the window lists them and calls keep.
    void popupAsked();

private:
    void fill();

    QString ownEntry_;
    int account_ = -1;
    std::map<int, std::vector<Owner>> kept_;
};

} // namespace repodesk
