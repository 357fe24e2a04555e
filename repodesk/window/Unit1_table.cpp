// The repository table: how it is set up, and its handlers: check boxes (one by one, all, or
// the selected rows), clicks, whose rows they are.
#include "common/widgets/app_frame.h"
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/cut_text_tips.h"
#include "repodesk/window/prompts.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>

namespace repodesk {

// A table of rows all as high as one line with its check box, so that placing 100,000 rows
// or finding the ones in sight never measures a row; the header reads as a list's header.
void TForm1::setUpTable()
{
    QTableView* table = ui->ListView1;
    table->setModel(table_);
    table->setItemDelegate(new CutTextTips(table));
    table->installEventFilter(this);
    for (const auto& [column, width] : {std::pair{0, 60}, {1, 200}, {2, 250}, {3, 150}, {4, 100}})
        table->setColumnWidth(column, width);

    QStyleOptionViewItem line;
    line.initFrom(table);
    line.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    line.text = QStringLiteral("Ag");
    const int rowHeight = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), table).height();
    QHeaderView* rows = table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);

    QHeaderView* columns = table->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionsMovable(true);
}

void TForm1::SelectAllClick()
{
    selectAllToggle_ = !selectAllToggle_;
    table_->setRowsChecked(shownRows(), selectAllToggle_);
}

void TForm1::ListView1Click()
{
    const QItemSelectionModel* selection = ui->ListView1->selectionModel();
    const QModelIndexList selected = selection->selectedRows();
    if (selected.isEmpty())
        return;
    // Of several selected rows, the one clicked (the current one).
    const QModelIndex current = selection->currentIndex();
    const int row =
        current.isValid() && selection->isRowSelected(current.row()) ? current.row() : selected.first().row();
    ui->clone_url->setText(shownLine(table_->record(row).clone_url));
    QGuiApplication::clipboard()->setText(ui->clone_url->text());
}

std::vector<int> TForm1::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : ui->ListView1->selectionModel()->selectedRows())
        rows.push_back(index.row());
    return rows;
}

void TForm1::setSelectedChecked(bool checked)
{
    table_->setRowsChecked(selectedRows(), checked);
}

void TForm1::toggleSelectedChecked()
{
    std::vector<int> rows = selectedRows();
    const QModelIndex current = ui->ListView1->currentIndex();
    if (rows.empty() && current.isValid())
        rows.push_back(current.row());
    if (rows.empty())
        return;
    // The current row's box decides, as Space on one row would turn it.
    const bool currentAmong = current.isValid() && std::find(rows.begin(), rows.end(), current.row()) != rows.end();
    table_->setRowsChecked(rows, !table_->isChecked(currentAmong ? current.row() : rows.front()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->ListView1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            common::guarded([this] { toggleSelectedChecked(); })();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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

// The checked rows among those the filter shows.
std::vector<RepoRecord> TForm1::checkedRecords() const
{
    std::vector<RepoRecord> records;
    for (int row : shownRows())
        if (table_->isChecked(row))
            records.push_back(table_->record(row));
    return records;
}

} // namespace repodesk
