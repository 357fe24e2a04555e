/*
 * Carries the window's geometry, column widths and splitter sizes from one start to the next
 * through an INI file. save writes the keys that restore looks up, and both build them with
 * columnKey and splitterKey, so the two sides must keep using the same helpers. Whatever restore
 * cannot find or read leaves the widget as it is.
 */
#include "repodesk/window/window_settings.h"

#include "repodesk/engine/accounts/credentials_folders.h"

#include <QHeaderView>
#include <QSettings>
#include <QSplitter>
#include <QTableView>

namespace repodesk {

namespace {

// "   #" keeps its blanks on screen; the key does without them.
QString columnKey(const QTableView* table, int column)
{
    // A title is the whole identity of a column here: renaming one drops its kept width, and two
    // alike would share a key.
    return QStringLiteral("columns/") +
           table->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
}

// Needs a distinct object name on each splitter; ContentSplitter is kept as
// "splitters/ContentSplitter".
QString splitterKey(const QSplitter* splitter)
{
    return QStringLiteral("splitters/") + splitter->objectName();
}

} // namespace

// An empty folder must leave file_ empty, not "/window.ini", because restore and save test file_
// to do nothing.
WindowSettings::WindowSettings(const QString& folder)
    : folder_(folder), file_(folder.isEmpty() ? QString() : folder + QStringLiteral("/window.ini"))
{
}

void WindowSettings::restore(QWidget* window, QTableView* table, const QList<QSplitter*>& splitters) const
{
    if (file_.isEmpty())
        return;
    const QSettings settings(file_, QSettings::IniFormat);
    window->restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray());
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        // Stays false for a missing key or text that is no number.
        bool isNumber = false;
        const int width = settings.value(columnKey(table, column)).toInt(&isNumber);
        if (isNumber && width > 0)
            table->setColumnWidth(column, width);
    }
    for (QSplitter* splitter : splitters) {
        const QStringList kept = settings.value(splitterKey(splitter)).toStringList();
        QList<int> sizes;
        // Text that is no number becomes 0, which the test below turns away.
        for (const QString& size : kept)
            sizes << size.toInt();
        // Another number of parts or a part of no size is a state of another window.
        if (sizes.size() == splitter->count() && !sizes.contains(0))
            splitter->setSizes(sizes);
    }
}

void WindowSettings::save(const QWidget* window, const QTableView* table, const QList<QSplitter*>& splitters) const
{
    // The folder has to exist before QSettings writes into it; if it cannot be made, nothing is
    // kept.
    if (file_.isEmpty() || !makePrivateFolder(folder_))
        return;
    QSettings settings(file_, QSettings::IniFormat);
    settings.setValue(QStringLiteral("window/geometry"), window->saveGeometry());
    for (int column = 0; column < table->model()->columnCount(); ++column)
        settings.setValue(columnKey(table, column), table->columnWidth(column));
    for (const QSplitter* splitter : splitters) {
        QStringList sizes;
        for (const int size : splitter->sizes())
            sizes << QString::number(size);
        settings.setValue(splitterKey(splitter), sizes);
    }
}

} // namespace repodesk
