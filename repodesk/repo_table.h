#pragma once
// The repository table (ListView1): one row per listed repository. Columns show the
// caption, name, clone address and description; the row also holds the path, the id
// and the empty mark, which have no column.
#include "repodesk/repo_record.h"

#include <QColor>
#include <QString>
#include <vector>

class QPalette;
class QTreeWidget;
class QTreeWidgetItem;

namespace repodesk {

// ListView1Compare on two names: the letters a-z count as A-Z, every other character
// compares by its code value. Negative, zero or positive.
int ListView1Compare(const QString& name1, const QString& name2);

// The background of an empty repository's name cell: a quarter of the way from the
// table's base colour to its text colour. Silver (192, 192, 192) on black-on-white,
// a mid grey under light text on a dark base: distinct, and readable on both.
QColor emptyNameBackground(const QPalette& palette);

class RepoTable {
public:
    explicit RepoTable(QTreeWidget* view) : view_(view) {}

    void clear();
    int rowCount() const;
    QTreeWidgetItem* row(int index) const;

    // A new unchecked row at the end, mark not set, every cell on the table's own base.
    QTreeWidgetItem* addRow(const QString& caption, const QString& name);
    void setCloneUrl(QTreeWidgetItem* row, const QString& text);
    void setDescription(QTreeWidgetItem* row, const QString& text);
    void setPath(QTreeWidgetItem* row, const QString& text);
    void setId(QTreeWidgetItem* row, const QString& text);
    // Sets the mark, gives an empty repository's name cell its background, and puts
    // every row that arrived since the last mark at its place by name.
    void setEmptyMark(QTreeWidgetItem* row, bool empty);

    void setAllChecked(bool checked);
    RepoRecord record(const QTreeWidgetItem* row) const;
    std::vector<RepoRecord> checkedRecords() const;

private:
    void placeNewRows();
    int sortedPlace(const QString& name, int sortedCount) const;

    QTreeWidget* view_;
};

}  // namespace repodesk
