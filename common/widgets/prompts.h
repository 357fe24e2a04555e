#pragma once
// The window-facing side of every message the suite shows. Windows never call
// QMessageBox directly, so tests can swap in a recorder and never block on a modal box.
#include <QString>

class QWidget;

namespace common {

class Prompts {
public:
    virtual ~Prompts() = default;
    // A plain message box with an OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // The application's error box, used for exceptions that reach the frame.
    virtual void error(QWidget* parent, const QString& text) = 0;
};

class QtPrompts : public Prompts {
public:
    void message(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
};

} // namespace common
