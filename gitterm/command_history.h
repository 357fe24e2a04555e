#pragma once
// The commands run since the program started, walked with Up and Down in the edit as a shell
// does: Up shows older ones, Down newer ones, and below the newest the text being typed.
#include <QString>
#include <QStringList>

namespace gitterm {

class CommandHistory {
public:
    // A command that was run becomes the newest entry (unless it repeats the newest one), and
    // the walk starts again below it.
    void add(const QString& command);
    // Up and Down: the text to show instead of shown, the edit's text. At either end the
    // walk stays where it is.
    QString older(const QString& shown);
    QString newer(const QString& shown);

private:
    QStringList entries_;
    qsizetype position_ = 0; // entries_.size() stands for the text being typed
    QString typed_;
};

} // namespace gitterm
