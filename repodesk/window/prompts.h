#pragma once
// repodesk's modal windows behind one seam, so tests never block on them.
#include "common/widgets/prompts.h"

class QWidget;

namespace repodesk {

class TTimedDialog;

class Prompts : public common::Prompts {
public:
    // A plain message box whose informative text, under the message, says more.
    virtual void explain(QWidget* parent, const QString& text, const QString& informative) = 0;
    // A message box that offers to stop the running operation (question says what
    // stopping leaves undone); true when the user chose to stop.
    virtual bool askToStop(QWidget* parent, const QString& text, const QString& question) = 0;
    // The key prompt (TForm2); returns the entry's text when it closes.
    virtual QString askKey(QWidget* parent) = 0;
    // The file-open dialog for a credentials file, titled caption, opened in folder (when
    // given); an empty text when the user cancels.
    virtual QString chooseFile(QWidget* parent, const QString& caption, const QString& folder) = 0;
    // The timed message dialog (TTimedDialog::ShowTimed).
    virtual void showTimed(const QString& caption, const QString& text) = 0;
    // Opens a document in the desktop's program for it; false when none could be started.
    virtual bool openDocument(const QString& path) = 0;
};

class QtPrompts : public Prompts {
public:
    // The application-wide timed dialog, created after the main window.
    void setTimedDialog(TTimedDialog* dialog) { timedDialog_ = dialog; }

    void message(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    void explain(QWidget* parent, const QString& text, const QString& informative) override;
    bool askToStop(QWidget* parent, const QString& text, const QString& question) override;
    QString askKey(QWidget* parent) override;
    QString chooseFile(QWidget* parent, const QString& caption, const QString& folder) override;
    void showTimed(const QString& caption, const QString& text) override;
    bool openDocument(const QString& path) override;

private:
    common::QtPrompts plain_;
    TTimedDialog* timedDialog_ = nullptr;
};

} // namespace repodesk
