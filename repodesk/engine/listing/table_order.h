#pragma once
// The order of the repository table's rows, apart from the table itself, so that a
// listing printed elsewhere comes in the same order as the window shows it.
#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace repodesk {

// ListView1Compare on two names: the letters a-z count as A-Z, every other character
// compares by its code value. Negative, zero or positive.
int ListView1Compare(QStringView name1, QStringView name2);

// The first characters of a name as ListView1Compare reads them, held in place: ordering
// and searching 100,000 names compares these, and reaches the names themselves only where
// two agree on all of them.
struct NameKey {
    static constexpr int kept = 12;
    explicit NameKey(QStringView name);

    std::array<char16_t, kept> folded{};
    qsizetype length = 0; // of the whole name
};

// ListView1Compare's answer for the names the keys were made of, where the keys tell it; empty
// where both names run on past the characters held and agree on all of them.
std::optional<int> compareKeys(const NameKey& key1, const NameKey& key2);

// The rows of one batch as the table orders them, as indexes into names: the rows up
// to the last one with an empty mark (lastMarked, -1 for none) by name, equal names in
// arrival order; the rows after it in arrival order, where they wait for a mark.
std::vector<int> tableOrder(const std::vector<QStringView>& names, int lastMarked);

} // namespace repodesk
