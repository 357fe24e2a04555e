// The repository table: order, empty marks, check boxes, clicks.
#include "repodesk/repo_table.h"

#include "repodesk/Unit1.h"
#include "repodesk/answer_text.h"
#include "repodesk/prompts.h"
#include "ui_Unit1.h"

#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QTreeWidget>

#include <optional>

namespace repodesk {

namespace {

enum Column { captionColumn = 0, nameColumn = 1, cloneUrlColumn = 2, descriptionColumn = 3 };

// A row holds what has no column as plain members: the order reads names thousands of
// times during a listing, and item data would copy each one through a QVariant.
// The columns show the texts made safe to show; requests take the members as the
// service gave them.
class RepoRow : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    explicit RepoRow(const QString& rowName) : QTreeWidgetItem(kType), name(rowName) {}

    const QString name;
    QString cloneUrl;
    QString description;
    QString path;
    QString id;
    std::optional<bool> empty;
    // Set once the row stands at its place by name. Rows are appended unplaced and
    // placed when a mark is set, so the unplaced rows are always the table's tail.
    bool placed = false;
};

RepoRow* repoRow(QTreeWidgetItem* item)
{
    Q_ASSERT(item->type() == RepoRow::kType);
    return static_cast<RepoRow*>(item);
}

const RepoRow* repoRow(const QTreeWidgetItem* item)
{
    Q_ASSERT(item->type() == RepoRow::kType);
    return static_cast<const RepoRow*>(item);
}

char16_t foldAtoZ(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c; }

}  // namespace

QColor emptyNameBackground(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    auto step = [](int from, int to) { return from + (to - from) * 63 / 255; };
    return QColor(step(base.red(), text.red()), step(base.green(), text.green()), step(base.blue(), text.blue()));
}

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
    auto* row = new RepoRow(name);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(captionColumn, Qt::Unchecked);
    row->setText(captionColumn, caption);
    row->setText(nameColumn, shownLine(name));
    view_->addTopLevelItem(row);
    return row;
}

void RepoTable::setCloneUrl(QTreeWidgetItem* row, const QString& text)
{
    repoRow(row)->cloneUrl = text;
    row->setText(cloneUrlColumn, shownLine(text));
}

void RepoTable::setDescription(QTreeWidgetItem* row, const QString& text)
{
    repoRow(row)->description = text;
    row->setText(descriptionColumn, shownLine(text));
}

void RepoTable::setPath(QTreeWidgetItem* row, const QString& text)
{
    repoRow(row)->path = text;
}

void RepoTable::setId(QTreeWidgetItem* row, const QString& text)
{
    repoRow(row)->id = text;
}

void RepoTable::setEmptyMark(QTreeWidgetItem* row, bool empty)
{
    repoRow(row)->empty = empty;
    row->setBackground(nameColumn, empty ? QBrush(emptyNameBackground(view_->palette())) : QBrush());
    placeNewRows();
}

// The same order as sorting the whole table again, at the cost of one binary search
// per new row: the placed rows are already in order.
void RepoTable::placeNewRows()
{
    int sortedCount = rowCount();
    while (sortedCount > 0 && !repoRow(row(sortedCount - 1))->placed)
        --sortedCount;
    while (sortedCount < rowCount()) {
        RepoRow* newRow = repoRow(row(sortedCount));
        const int place = sortedPlace(newRow->name, sortedCount);
        newRow->placed = true;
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
        if (ListView1Compare(repoRow(row(middle))->name, name) <= 0)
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

RepoRecord RepoTable::record(const QTreeWidgetItem* item) const
{
    const RepoRow* row = repoRow(item);
    return {row->text(captionColumn), row->name, row->cloneUrl, row->description, row->path, row->id, row->empty};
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
    ui->clone_url->setText(shownLine(RepoTable(ui->ListView1).record(selected.first()).clone_url));
    QGuiApplication::clipboard()->setText(ui->clone_url->text());
}

// Selecting another account leaves the table as it is, so its rows may name repositories
// of the account listed before; acting on them with the selected account's credentials
// would delete or copy the wrong repositories (the same names are common across services).
bool TForm1::rowsBelongToCurrentAccount()
{
    if (listedAccount_ < 0 || listedAccount_ == currentAccount_)
        return true;
    const QString listed = accounts_.labels.value(listedAccount_);
    const QString selected = accounts_.labels.value(currentAccount_);
    prompts_.message(this, QStringLiteral("The table shows the repositories of \"%1\", not of the selected account "
                                          "\"%2\". List \"%2\" first.")
                               .arg(listed, selected));
    return false;
}

std::vector<RepoRecord> TForm1::checkedRecords() const
{
    return RepoTable(ui->ListView1).checkedRecords();
}

}  // namespace repodesk
