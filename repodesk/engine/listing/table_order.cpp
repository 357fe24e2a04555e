#include "repodesk/engine/listing/table_order.h"

#include <algorithm>
#include <numeric>

namespace repodesk {

namespace {

char16_t foldAtoZ(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

int ListView1Compare(QStringView name1, QStringView name2)
{
    const qsizetype common = std::min(name1.size(), name2.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = int(foldAtoZ(name1[i].unicode())) - int(foldAtoZ(name2[i].unicode()));
        if (difference != 0)
            return difference;
    }
    return int(name1.size() - name2.size());
}

std::vector<int> tableOrder(const std::vector<QStringView>& names, int lastMarked)
{
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.begin() + (lastMarked + 1),
                     [&names](int a, int b) { return ListView1Compare(names[a], names[b]) < 0; });
    return order;
}

} // namespace repodesk
