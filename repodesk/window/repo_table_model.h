#pragma once
// The repository table's rows (behind ListView1): one record per listed repository, its
// check state and its empty mark. Columns show the caption, name, clone address,
// description and owner (a listing holds repositories of the user's organisations and of
// others too); the path and the id have no column. A project marked for deletion shows its
// name struck through. Rows arrive in batches while a
// listing runs and take their place by name as their marks arrive.
#include "repodesk/engine/listing/table_order.h"
#include "repodesk/window/repo_record.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPalette;
class QWidget;

namespace repodesk {

// The background of an empty repository's name cell: a quarter of the way from the
// table's base colour to its text colour. Silver (192, 192, 192) on black-on-white,
// a mid grey under light text on a dark base: distinct, and readable on both.
QColor emptyNameBackground(const QPalette& palette);

// A row as the table shows it: the record, and its texts made safe to show (requests take the
// record as the service gave it). Made wherever the record is, so a listing's thread can make
// them and the window only takes them.
struct TableRow {
    TableRow(RepoRecord record); // not explicit: a record stands wherever a row is asked for

    const QString& shownName() const { return changed_ ? changed_->name : record.name; }
    const QString& shownCloneUrl() const { return changed_ ? changed_->cloneUrl : record.clone_url; }
    const QString& shownDescription() const { return changed_ ? changed_->description : record.description; }
    const QString& shownOwner() const { return changed_ ? changed_->owner : record.owner; }

    RepoRecord record;

private:
    struct Shown {
        QString name;
        QString cloneUrl;
        QString description;
        QString owner;
    };
    // Only where showing changes one of the texts: nearly every row shows the record's own,
    // and a 100,000-row table would otherwise hold four more strings a row.
    std::shared_ptr<const Shown> changed_; // shared: copies of a row show the same
};

class RepoTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        captionColumn = 0,
        nameColumn = 1,
        cloneUrlColumn = 2,
        descriptionColumn = 3,
        ownerColumn = 4,
        onTargetColumn = 5 // "yes" when the migration target holds the copy's name already
    };

    // view: the table, whose palette colours the empty marks; none where nothing paints
    // the rows and only their order is wanted.
    explicit RepoTableModel(const QWidget* view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Empties the table at once; the rows are freed soon after.
    void clear();
    // Appends the rows unchecked, in the order given. A record with an empty mark puts
    // every row that arrived since the last mark at its place by name (equal names in
    // arrival order); rows after the last mark wait at the bottom for the next one. One
    // batch gives the same order as the same records added one at a time.
    void addRows(std::vector<TableRow> rows);

    // The table row a row of that name would take now among the placed rows.
    int placeOf(const QString& name) const;

    RepoRecord record(int row) const;
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    // The rows given (table rows), in one change.
    void setRowsChecked(const std::vector<int>& rows, bool checked);
    void setAllChecked(bool checked);
    std::vector<RepoRecord> checkedRecords() const;
    // Orders the rows by a column's text (without regard to case; equal texts keep their
    // order), as a click on its header asks; the next listing's rows take the usual order.
    void sortByColumn(int column, Qt::SortOrder order);
    // The "on target" column of every row: "yes", "no", or empty where holds gives none.
    void setOnTarget(const std::function<std::optional<bool>(const RepoRecord&)>& holds);

private:
    struct Row : TableRow {
        explicit Row(TableRow&& shown) : TableRow(std::move(shown)) {}
        std::optional<bool> onTarget;
        bool checked = false;
    };
    // A deque: rows never move once added, so a long listing never copies the rows it holds.
    using Rows = std::deque<Row>;

    // A placed row's key, kept in table order beside the others: placing a batch among
    // 100,000 rows reads these in a row, not the rows themselves.
    struct PlacedKey {
        NameKey key;
        int row; // index in rows_
    };

    const Row& rowAt(int row) const { return rows_[order_[row]]; }
    PlacedKey placedKey(int row) const { return {NameKey(rows_[row].record.name), row}; }
    bool placedBefore(const PlacedKey& a, const PlacedKey& b) const;
    void placeUpTo(int lastMarked);
    void keepPlacedKeys();

    // Frees a slice of the rows of cleared tables.
    void freeSome();

    const QWidget* view_;
    Rows rows_;                     // in arrival order: a row's index here never changes
    std::vector<int> order_;        // table row -> index in rows_
    int placedCount_ = 0;           // the first rows of order_ stand at their place by name
    std::vector<PlacedKey> placed_; // the keys of those rows, in table order
    // A cleared table's rows: freeing 100,000 at once would hold the window a tenth of a
    // second, so they go a slice at a time between the window's events.
    std::vector<Rows> cleared_;
    QTimer freeing_;
};

} // namespace repodesk
