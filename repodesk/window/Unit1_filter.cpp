// The filter box above the table: rows whose name, owner and description hold none of its
// text (without regard to case) are hidden; SelectAll and the operations take the rows shown.
// A click on a column's header orders the rows by it (again: the other way); List gives the
// usual order back.
#include "repodesk/window/Unit1.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>
#include <utility>

namespace repodesk {

void TForm1::setUpFilter()
{
    // Above the table, in the table's place in the splitter. Made inside the splitter, so that
    // neither the box nor the table changes its font on the way.
    const int at = ui->ContentSplitter->indexOf(ui->ListView1);
    auto* tablePane = new QWidget(ui->ContentSplitter);
    auto* column = new QVBoxLayout(tablePane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    filterBox_ = new QLineEdit(tablePane);
    filterBox_->setObjectName(QStringLiteral("FilterBox"));
    filterBox_->setPlaceholderText(QStringLiteral("Filter by name, owner or description (Ctrl+F)"));
    filterBox_->setToolTip(QStringLiteral("<p>Shows only the rows whose name, owner or description hold this text; "
                                          "SelectAll, Delete and Migrate take the rows shown. Esc clears it.</p>"));
    column->addWidget(filterBox_);
    column->addWidget(ui->ListView1);
    ui->ContentSplitter->insertWidget(at, tablePane);

    filterCount_ = new QLabel;
    filterCount_->setObjectName(QStringLiteral("FilterCount"));
    filterCount_->setToolTip(QStringLiteral("<p>How many of the table's rows the filter shows.</p>"));
    ui->runStripLayout->addWidget(filterCount_);

    connect(filterBox_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        filterBox_->setFocus();
        filterBox_->selectAll();
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(table_, signal, this, [this] { applyFilter(); });
    connect(table_, &QAbstractItemModel::modelReset, this, [this] { applyFilter(); });
    connect(table_, &QAbstractItemModel::layoutChanged, this, [this] { applyFilter(); });
    applyFilter();

    QHeaderView* header = ui->ListView1->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // Rows still arriving take their place by name; the order waits for the listing's end.
        if (run_->isRunning())
            return;
        const bool again = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
        const Qt::SortOrder order =
            again && header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        header->setSortIndicator(column, order);
        header->setSortIndicatorShown(true);
        table_->sortByColumn(column, order);
    });
    connect(table_, &QAbstractItemModel::modelReset, header, [header] { header->setSortIndicatorShown(false); });
}

bool TForm1::clearFilter()
{
    if (!filterBox_->hasFocus() || filterBox_->text().isEmpty())
        return false;
    filterBox_->clear();
    return true;
}

void TForm1::applyFilter()
{
    const QString text = filterBox_->text().trimmed();
    // Each row hidden or shown makes the rows' header find that row's place again, past every
    // row before it, unless its updates are off: then it only takes note, and the table
    // repaints once after.
    QHeaderView* rows = ui->ListView1->verticalHeader();
    rows->setUpdatesEnabled(false);
    // Without a text every row shows: a listing's thousands of rows cost nothing here.
    if (text.isEmpty()) {
        if (std::exchange(rowsHidden_, false))
            for (int row = 0; row < table_->rowCount(); ++row)
                ui->ListView1->setRowHidden(row, false);
        filterCount_->clear();
    } else {
        rowsHidden_ = true;
        int shown = 0;
        for (int row = 0; row < table_->rowCount(); ++row) {
            const RepoRecord record = table_->record(row);
            const bool matches = record.name.contains(text, Qt::CaseInsensitive) ||
                                 record.owner.contains(text, Qt::CaseInsensitive) ||
                                 record.description.contains(text, Qt::CaseInsensitive);
            ui->ListView1->setRowHidden(row, !matches);
            shown += matches;
        }
        filterCount_->setText(QStringLiteral("%1 of %2 rows shown").arg(shown).arg(table_->rowCount()));
    }
    rows->setUpdatesEnabled(true);
}

std::vector<int> TForm1::shownRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (!ui->ListView1->isRowHidden(row))
            rows.push_back(row);
    return rows;
}

} // namespace repodesk
