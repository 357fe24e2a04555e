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

NameKey::NameKey(QStringView name) : length(name.size())
{
    for (qsizetype i = 0; i < std::min<qsizetype>(length, kept); ++i)
        folded[size_t(i)] = foldAtoZ(name[i].unicode());
}

std::optional<int> compareKeys(const NameKey& key1, const NameKey& key2)
{
    const qsizetype shorter = std::min(key1.length, key2.length);
    const qsizetype held = std::min<qsizetype>(shorter, NameKey::kept);
    for (qsizetype i = 0; i < held; ++i)
        if (key1.folded[size_t(i)] != key2.folded[size_t(i)])
            return int(key1.folded[size_t(i)]) - int(key2.folded[size_t(i)]);
    if (shorter <= NameKey::kept)
        return int(key1.length - key2.length);
    return std::nullopt;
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
