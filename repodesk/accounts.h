#pragma once
// The accounts of the credentials file as four parallel lists, in file order.
#include <QStringList>

namespace repodesk {

struct AccountLists {
    QStringList labels;
    QStringList urls;
    QStringList ids;
    QStringList pats;

    int size() const { return static_cast<int>(labels.size()); }
};

}  // namespace repodesk
