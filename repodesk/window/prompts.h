#pragma once
// repodesk's modal windows behind one seam, so tests never block on them.
#include "common/widgets/prompts.h"

class QWidget;

namespace repodesk {

class TTimedDialog;

class Prompts : public common::Prompts {
public:
    // The key prompt (TForm2); returns the entry's text when it closes.
    virtual QString askKey(QWidget* parent) = 0;
    // The file-open dialog for a credentials file, opened in folder (when given); an
    // empty text when the user cancels.
    virtual QString chooseFile(QWidget* parent, const QString& folder) = 0;
    // The timed message dialog (TTimedDialog::ShowTimed).
    virtual void showTimed(const QString& caption, const QString& text) = 0;
};

class QtPrompts : public Prompts {
public:
    // The application-wide timed dialog, created after the main window.
    void setTimedDialog(TTimedDialog* dialog) { timedDialog_ = dialog; }

    void message(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    QString askKey(QWidget* parent) override;
    QString chooseFile(QWidget* parent, const QString& folder) override;
    void showTimed(const QString& caption, const QString& text) override;

private:
    common::QtPrompts plain_;
    TTimedDialog* timedDialog_ = nullptr;
};

} // namespace repodesk
