#include "repodesk/window/repo_table_model.h"

#include "repodesk/engine/http/answer_text.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace repodesk {

QColor emptyNameBackground(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    auto step = [](int from, int to) { return from + (to - from) * 63 / 255; };
    return QColor(step(base.red(), text.red()), step(base.green(), text.green()), step(base.blue(), text.blue()));
}

namespace {

// Rows freed between two events: about a millisecond's work.
constexpr std::size_t kFreedAtOnce = 2000;

} // namespace

TableRow::TableRow(RepoRecord shown) : record(std::move(shown))
{
    Shown texts{shownLine(record.name), shownLine(record.clone_url), shownLine(record.description),
                shownLine(record.owner)};
    if (texts.name != record.name || texts.cloneUrl != record.clone_url || texts.description != record.description ||
        texts.owner != record.owner)
        changed_ = std::make_shared<const Shown>(std::move(texts));
}

RepoTableModel::RepoTableModel(const QWidget* view, QObject* parent) : QAbstractTableModel(parent), view_(view)
{
    freeing_.setInterval(0);
    connect(&freeing_, &QTimer::timeout, this, &RepoTableModel::freeSome);
}

int RepoTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(order_.size());
}

int RepoTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant RepoTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rowAt(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case captionColumn:
            return row.record.caption;
        case nameColumn:
            return row.shownName();
        case cloneUrlColumn:
            return row.shownCloneUrl();
        case descriptionColumn:
            return row.shownDescription();
        case ownerColumn:
            return row.shownOwner();
        case onTargetColumn:
            return row.onTarget ? (*row.onTarget ? QStringLiteral("yes") : QStringLiteral("no")) : QString();
        }
    }
    if (role == Qt::FontRole && index.column() == nameColumn && row.record.markedOn && view_) {
        QFont struck = view_->font();
        struck.setStrikeOut(true);
        return struck;
    }
    if (role == Qt::CheckStateRole && index.column() == captionColumn)
        return row.checked ? Qt::Checked : Qt::Unchecked;
    // Only an empty repository's name cell has a background of its own; every other cell
    // is drawn on the table's base, so a dark theme keeps its colours.
    if (role == Qt::BackgroundRole && view_ && index.column() == nameColumn && row.record.empty.value_or(false))
        return QBrush(emptyNameBackground(view_->palette()));
    return {};
}

QVariant RepoTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"   #", "name", "clone_url", "description", "owner", "on target"};
    return section >= 0 && section < 6 ? QString::fromLatin1(titles[section]) : QVariant();
}

Qt::ItemFlags RepoTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == captionColumn ? flags | Qt::ItemIsUserCheckable : flags;
}

bool RepoTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != captionColumn)
        return false;
    setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

void RepoTableModel::clear()
{
    beginResetModel();
    cleared_.push_back(std::exchange(rows_, {}));
    order_ = {};
    placedCount_ = 0;
    placed_ = {};
    endResetModel();
    freeing_.start();
}

void RepoTableModel::freeSome()
{
    Rows& rows = cleared_.back();
    rows.erase(rows.end() - std::ptrdiff_t(std::min(rows.size(), kFreedAtOnce)), rows.end());
    if (rows.empty())
        cleared_.pop_back();
    if (cleared_.empty())
        freeing_.stop();
}

void RepoTableModel::addRows(std::vector<TableRow> rows)
{
    if (rows.empty())
        return;
    const int first = rowCount();
    int lastMarked = -1;
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    for (TableRow& row : rows) {
        if (row.record.empty)
            lastMarked = int(order_.size());
        order_.push_back(int(rows_.size()));
        rows_.emplace_back(std::move(row));
    }
    endInsertRows();
    if (lastMarked >= 0)
        placeUpTo(lastMarked);
}

bool RepoTableModel::placedBefore(const PlacedKey& a, const PlacedKey& b) const
{
    const std::optional<int> compared = compareKeys(a.key, b.key);
    return (compared ? *compared : ListView1Compare(rows_[a.row].record.name, rows_[b.row].record.name)) < 0;
}

// The same order as putting each arriving row at its place one after the other. The
// arriving rows are sorted and merged into the placed keys from the back, in place: each
// one's place is searched for from the next one's, a few steps at 100,000 rows, and a
// showing allocates nothing the size of the table.
void RepoTableModel::placeUpTo(int lastMarked)
{
    std::vector<PlacedKey> arriving;
    arriving.reserve(size_t(lastMarked + 1 - placedCount_));
    for (int row = placedCount_; row <= lastMarked; ++row)
        arriving.push_back(placedKey(order_[row]));
    const auto before = [this](const PlacedKey& a, const PlacedKey& b) { return placedBefore(a, b); };
    std::stable_sort(arriving.begin(), arriving.end(), before);

    size_t unmoved = placed_.size(); // placed_[0, unmoved) still stand where they stood
    placed_.resize(unmoved + arriving.size(), arriving.front());
    for (size_t i = arriving.size(); i-- > 0;) {
        const PlacedKey& key = arriving[i];
        // After every placed row whose name compares equal or less: gallop back, then search.
        size_t high = unmoved, step = 1;
        while (step <= high && before(key, placed_[high - step])) {
            high -= step;
            step *= 2;
        }
        const size_t low = step <= high ? high - step : 0;
        const size_t at = size_t(std::upper_bound(placed_.begin() + std::ptrdiff_t(low),
                                                  placed_.begin() + std::ptrdiff_t(high), key, before) -
                                 placed_.begin());
        // The i arriving rows before it go before it too.
        std::move_backward(placed_.begin() + std::ptrdiff_t(at), placed_.begin() + std::ptrdiff_t(unmoved),
                           placed_.begin() + std::ptrdiff_t(unmoved + i + 1));
        placed_[at + i] = key;
        unmoved = at;
    }
    placedCount_ = lastMarked + 1;

    const auto stays = [this](int row) { return order_[size_t(row)] == placed_[size_t(row)].row; };
    int firstMoved = 0;
    while (firstMoved < placedCount_ && stays(firstMoved))
        ++firstMoved;
    if (firstMoved == placedCount_)
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> newRowOf;
    if (!persistent.isEmpty()) {
        newRowOf.resize(rows_.size());
        for (int row = 0; row < rowCount(); ++row)
            newRowOf[size_t(row < placedCount_ ? placed_[size_t(row)].row : order_[size_t(row)])] = row;
    }
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& index : persistent)
        moved << this->index(newRowOf[size_t(order_[size_t(index.row())])], index.column());
    for (int row = firstMoved; row < placedCount_; ++row)
        order_[size_t(row)] = placed_[size_t(row)].row;
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// After another order of the table (a column's), the keys follow the rows' new places.
void RepoTableModel::keepPlacedKeys()
{
    placed_.clear();
    for (int row = 0; row < placedCount_; ++row)
        placed_.push_back(placedKey(order_[row]));
}

int RepoTableModel::placeOf(const QString& name) const
{
    const NameKey key(name);
    const auto at =
        std::upper_bound(placed_.begin(), placed_.end(), name, [&](const QString& arriving, const PlacedKey& placed) {
            const std::optional<int> compared = compareKeys(key, placed.key);
            return (compared ? *compared : ListView1Compare(arriving, rows_[placed.row].record.name)) < 0;
        });
    return int(at - placed_.begin());
}

RepoRecord RepoTableModel::record(int row) const
{
    return rowAt(row).record;
}

bool RepoTableModel::isChecked(int row) const
{
    return rowAt(row).checked;
}

void RepoTableModel::setChecked(int row, bool checked)
{
    rows_[order_[row]].checked = checked;
    const QModelIndex cell = index(row, captionColumn);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void RepoTableModel::setRowsChecked(const std::vector<int>& rows, bool checked)
{
    if (rows.empty())
        return;
    for (const int row : rows)
        rows_[order_[row]].checked = checked;
    const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
    emit dataChanged(index(*first, captionColumn), index(*last, captionColumn), {Qt::CheckStateRole});
}

void RepoTableModel::setAllChecked(bool checked)
{
    if (rows_.empty())
        return;
    for (Row& row : rows_)
        row.checked = checked;
    emit dataChanged(index(0, captionColumn), index(rowCount() - 1, captionColumn), {Qt::CheckStateRole});
}

void RepoTableModel::sortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<QString> texts(rows_.size());
    for (int row = 0; row < rowCount(); ++row)
        texts[size_t(order_[size_t(row)])] = data(index(row, column), Qt::DisplayRole).toString();
    std::vector<int> sorted = order_;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const int compared = texts[size_t(a)].compare(texts[size_t(b)], Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });
    // Selections and the current row follow their rows.
    std::vector<int> newRowOf(rows_.size());
    for (size_t row = 0; row < sorted.size(); ++row)
        newRowOf[size_t(sorted[row])] = int(row);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& old : before)
        after << index(newRowOf[size_t(order_[size_t(old.row())])], old.column());
    order_ = std::move(sorted);
    keepPlacedKeys();
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RepoTableModel::setOnTarget(const std::function<std::optional<bool>(const RepoRecord&)>& holds)
{
    if (rows_.empty())
        return;
    for (Row& row : rows_)
        row.onTarget = holds(row.record);
    emit dataChanged(index(0, onTargetColumn), index(rowCount() - 1, onTargetColumn), {Qt::DisplayRole});
}

std::vector<RepoRecord> RepoTableModel::checkedRecords() const
{
    std::vector<RepoRecord> records;
    for (int row = 0; row < rowCount(); ++row)
        if (rowAt(row).checked)
            records.push_back(rowAt(row).record);
    return records;
}

} // namespace repodesk
