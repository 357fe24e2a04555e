// The repository table's handlers: check boxes, clicks, whose rows they are.
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/window/Unit1.h"
#include "repodesk/window/prompts.h"
#include "repodesk/window/repo_table_model.h"
#include "ui_Unit1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>

namespace repodesk {

void TForm1::SelectAllClick()
{
    selectAllToggle_ = !selectAllToggle_;
    table_->setAllChecked(selectAllToggle_);
}

void TForm1::ListView1Click()
{
    const QModelIndexList selected = ui->ListView1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    ui->clone_url->setText(shownLine(table_->record(selected.first().row()).clone_url));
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
    return table_->checkedRecords();
}

} // namespace repodesk
