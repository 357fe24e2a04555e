#pragma once
// The accounts of the credentials file as four parallel lists, in file order, with the
// service each one's requests take the form of, decided when the file is read.
#include "repodesk/engine/accounts/account.h"

#include <QStringList>
#include <vector>

namespace repodesk {

struct AccountLists {
    QStringList labels;
    QStringList urls;
    QStringList ids;
    QStringList pats;
    std::vector<HostKind> kinds;

    int size() const { return static_cast<int>(labels.size()); }
    bool has(int index) const { return index >= 0 && index < size(); }
    // Account index; an empty account of the unknown kind when there is none.
    Account at(int index) const
    {
        if (!has(index))
            return {};
        return {labels[index], urls[index], ids[index], pats[index], kinds[index]};
    }
};

} // namespace repodesk
