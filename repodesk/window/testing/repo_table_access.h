#pragma once
// The repository table of a window, as the tests read and click it.
#include "repodesk/window/repo_table_model.h"

#include <QString>
#include <QStringList>
#include <QTableView>
#include <QWidget>

namespace repodesk::testing {

inline QTableView* tableView(const QWidget& form)
{
    return form.findChild<QTableView*>(QStringLiteral("ListView1"));
}

inline RepoTableModel& tableModel(const QWidget& form)
{
    return *qobject_cast<RepoTableModel*>(tableView(form)->model());
}

inline int tableRows(const QWidget& form)
{
    return tableModel(form).rowCount();
}

// The text a cell shows.
inline QString cellText(const QWidget& form, int row, int column)
{
    return tableModel(form).index(row, column).data().toString();
}

inline QStringList columnTexts(const QWidget& form, int column)
{
    QStringList texts;
    for (int row = 0; row < tableRows(form); ++row)
        texts << cellText(form, row, column);
    return texts;
}

// Where a row's cell of the first column stands in the table's viewport.
inline QRect rowRect(const QWidget& form, int row)
{
    return tableView(form)->visualRect(tableModel(form).index(row, 0));
}

} // namespace repodesk::testing
