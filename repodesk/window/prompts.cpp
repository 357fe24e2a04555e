// repodesk's modal windows: message boxes, the key prompt, the file-open dialog and
// the timed dialog.
#include "repodesk/window/prompts.h"

#include "repodesk/window/TimedDlg.h"
#include "repodesk/window/Unit2.h"

#include <QFileDialog>

namespace repodesk {

void QtPrompts::message(QWidget* parent, const QString& text)
{
    plain_.message(parent, text);
}

void QtPrompts::error(QWidget* parent, const QString& text)
{
    plain_.error(parent, text);
}

QString QtPrompts::askKey(QWidget* parent)
{
    // A prompt of its own for each use, gone as soon as the key is read.
    TForm2 prompt(parent);
    prompt.exec();
    return prompt.key();
}

QString QtPrompts::chooseFile(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, QString(), folder,
                                        QStringLiteral("Credentials files (*.txt);;All files (*)"));
}

void QtPrompts::showTimed(const QString& caption, const QString& text)
{
    if (timedDialog_)
        timedDialog_->ShowTimed(caption, text);
}

} // namespace repodesk
