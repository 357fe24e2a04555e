// The repository table: order, empty marks, check boxes, clicks.
#include "repodesk/repo_table.h"

#include "repodesk/Unit1.h"
#include "ui_Unit1.h"

#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QTreeWidget>

namespace repodesk {

namespace {

enum Column { captionColumn = 0, nameColumn = 1, cloneUrlColumn = 2, descriptionColumn = 3, columnCount = 4 };

// What a row holds without a column, kept as item data of column 0.
enum RowData {
    pathData = Qt::UserRole,
    idData,
    emptyData,  // absent while the mark is not set
    // Set once the row stands at its place by name. Rows are appended unplaced and
    // placed when a mark is set, so the unplaced rows are always the table's tail.
    placedData,
};

const QColor kSilver(192, 192, 192);
const QColor kWhite(255, 255, 255);

char16_t foldAtoZ(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

bool isPlaced(const QTreeWidgetItem* row)
{
    return row->data(captionColumn, placedData).toBool();
}

}  // namespace

int ListView1Compare(const QString& name1, const QString& name2)
{
    const qsizetype common = std::min(name1.size(), name2.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = int(foldAtoZ(name1[i].unicode())) - int(foldAtoZ(name2[i].unicode()));
        if (difference != 0)
            return difference;
    }
    return int(name1.size() - name2.size());
}

void RepoTable::clear()
{
    view_->clear();
}

int RepoTable::rowCount() const
{
    return view_->topLevelItemCount();
}

QTreeWidgetItem* RepoTable::row(int index) const
{
    return view_->topLevelItem(index);
}

QTreeWidgetItem* RepoTable::addRow(const QString& caption, const QString& name)
{
    auto* row = new QTreeWidgetItem;
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(captionColumn, Qt::Unchecked);
    row->setText(captionColumn, caption);
    row->setText(nameColumn, name);
    for (int column = 0; column < columnCount; ++column)
        row->setBackground(column, kWhite);
    view_->addTopLevelItem(row);
    return row;
}

void RepoTable::setCloneUrl(QTreeWidgetItem* row, const QString& text)
{
    row->setText(cloneUrlColumn, text);
}

void RepoTable::setDescription(QTreeWidgetItem* row, const QString& text)
{
    row->setText(descriptionColumn, text);
}

void RepoTable::setPath(QTreeWidgetItem* row, const QString& text)
{
    row->setData(captionColumn, pathData, text);
}

void RepoTable::setId(QTreeWidgetItem* row, const QString& text)
{
    row->setData(captionColumn, idData, text);
}

void RepoTable::setEmptyMark(QTreeWidgetItem* row, bool empty)
{
    row->setData(captionColumn, emptyData, empty);
    row->setBackground(nameColumn, empty ? kSilver : kWhite);
    placeNewRows();
}

// The same order as sorting the whole table again, at the cost of one binary search
// per new row: the placed rows are already in order.
void RepoTable::placeNewRows()
{
    int sortedCount = rowCount();
    while (sortedCount > 0 && !isPlaced(row(sortedCount - 1)))
        --sortedCount;
    while (sortedCount < rowCount()) {
        QTreeWidgetItem* newRow = row(sortedCount);
        const int place = sortedPlace(newRow->text(nameColumn), sortedCount);
        newRow->setData(captionColumn, placedData, true);
        if (place != sortedCount) {
            view_->takeTopLevelItem(sortedCount);
            view_->insertTopLevelItem(place, newRow);
        }
        ++sortedCount;
    }
}

// The first place among the sorted rows whose name compares greater than name.
int RepoTable::sortedPlace(const QString& name, int sortedCount) const
{
    int low = 0;
    int high = sortedCount;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (ListView1Compare(row(middle)->text(nameColumn), name) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void RepoTable::setAllChecked(bool checked)
{
    for (int i = 0; i < rowCount(); ++i)
        row(i)->setCheckState(captionColumn, checked ? Qt::Checked : Qt::Unchecked);
}

RepoRecord RepoTable::record(const QTreeWidgetItem* row) const
{
    RepoRecord record;
    record.caption = row->text(captionColumn);
    record.name = row->text(nameColumn);
    record.clone_url = row->text(cloneUrlColumn);
    record.description = row->text(descriptionColumn);
    record.path = row->data(captionColumn, pathData).toString();
    record.id = row->data(captionColumn, idData).toString();
    const QVariant empty = row->data(captionColumn, emptyData);
    if (empty.isValid())
        record.empty = empty.toBool();
    return record;
}

std::vector<RepoRecord> RepoTable::checkedRecords() const
{
    std::vector<RepoRecord> records;
    for (int i = 0; i < rowCount(); ++i)
        if (row(i)->checkState(captionColumn) == Qt::Checked)
            records.push_back(record(row(i)));
    return records;
}

void TForm1::SelectAllClick()
{
    selectAllToggle_ = !selectAllToggle_;
    RepoTable(ui->ListView1).setAllChecked(selectAllToggle_);
}

void TForm1::ListView1Click()
{
    const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    ui->clone_url->setText(RepoTable(ui->ListView1).record(selected.first()).clone_url);
    QGuiApplication::clipboard()->setText(ui->clone_url->text());
}

std::vector<RepoRecord> TForm1::checkedRecords() const
{
    return RepoTable(ui->ListView1).checkedRecords();
}

}  // namespace repodesk
