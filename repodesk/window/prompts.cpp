// repodesk's modal windows: message boxes, the key prompt, the file-open dialog and
// the timed dialog.
#include "repodesk/window/prompts.h"

#include "repodesk/window/TimedDlg.h"
#include "repodesk/window/Unit2.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace repodesk {

void QtPrompts::message(QWidget* parent, const QString& text)
{
    plain_.message(parent, text);
}

void QtPrompts::error(QWidget* parent, const QString& text)
{
    plain_.error(parent, text);
}

void QtPrompts::explain(QWidget* parent, const QString& text, const QString& informative)
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informative);
    box.exec();
}

bool QtPrompts::askToStop(QWidget* parent, const QString& text, const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(question);
    QPushButton* stop = box.addButton(QStringLiteral("&Stop"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("&Go on"), QMessageBox::RejectRole);
    // Stopping sends nothing more: the safe answer is the one Enter gives.
    box.setDefaultButton(stop);
    box.exec();
    return box.clickedButton() == stop;
}

QString QtPrompts::askKey(QWidget* parent)
{
    // A prompt of its own for each use, gone as soon as the key is read.
    TForm2 prompt(parent);
    prompt.exec();
    return prompt.key();
}

QString QtPrompts::chooseFile(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, caption, folder,
                                        QStringLiteral("Credentials files (*.txt);;All files (*)"));
}

void QtPrompts::showTimed(const QString& caption, const QString& text)
{
    if (timedDialog_)
        timedDialog_->ShowTimed(caption, text);
}

bool QtPrompts::openDocument(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace repodesk
