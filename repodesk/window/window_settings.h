#pragma once
// What the window keeps between starts, in window.ini of the user's configuration folder:
// its size and place, the table's column widths and the splitters' positions. Columns are
// kept by their title, so a column added later starts at its own width and the others keep
// theirs; splitters by their object name.
#include <QList>
#include <QString>

class QSplitter;
class QTableView;
class QWidget;

namespace repodesk {

class WindowSettings {
public:
    // folder: the user's configuration folder; empty: nothing is read or written.
    explicit WindowSettings(const QString& folder);

    QString file() const { return file_; }

    // What the last start kept, where it is there; the rest keeps what it has.
    void restore(QWidget* window, QTableView* table, const QList<QSplitter*>& splitters) const;
    // The folder is made (readable by its owner only) when it does not exist.
    void save(const QWidget* window, const QTableView* table, const QList<QSplitter*>& splitters) const;

private:
    QString folder_;
    QString file_;
};

} // namespace repodesk
