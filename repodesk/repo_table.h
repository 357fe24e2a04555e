#pragma once
// The repository table (ListView1): one row per listed repository. Columns show the
// caption, name, clone address and description; the row also holds the path, the id
// and the empty mark, which have no column.
#include "repodesk/repo_record.h"

#include <QString>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace repodesk {

// ListView1Compare on two names: the letters a-z count as A-Z, every other character
// compares by its code value. Negative, zero or positive.
int ListView1Compare(const QString& name1, const QString& name2);

class RepoTable {
public:
    explicit RepoTable(QTreeWidget* view) : view_(view) {}

    void clear();
    int rowCount() const;
    QTreeWidgetItem* row(int index) const;

    // A new unchecked row at the end, mark not set, all cells white.
    QTreeWidgetItem* addRow(const QString& caption, const QString& name);
    void setCloneUrl(QTreeWidgetItem* row, const QString& text);
    void setDescription(QTreeWidgetItem* row, const QString& text);
    void setPath(QTreeWidgetItem* row, const QString& text);
    void setId(QTreeWidgetItem* row, const QString& text);
    // Sets the mark, paints the name cell silver for an empty repository, and puts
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
