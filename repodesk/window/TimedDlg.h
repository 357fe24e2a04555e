#pragma once
// A modal message that closes by itself. Memo1 holds the text, BitBtn1 (OK) closes at
// once, Timer1 closes the window 3 seconds after it opened.
#include <QDialog>
#include <QTimer>

namespace repodesk {

namespace Ui {
class TTimedDialog;
}

class TTimedDialog : public QDialog {
    Q_OBJECT

public:
    // mainWindow: the window the dialog is centred over each time it shows.
    explicit TTimedDialog(QWidget* mainWindow = nullptr);
    ~TTimedDialog() override;

    // Shows the message modally and returns when the window has closed.
    void ShowTimed(const QString& caption, const QString& text);

    const QTimer& timer() const { return Timer1; }

public slots:
    void Timer1Timer();

private:
    Ui::TTimedDialog* ui;
    QTimer Timer1;
};

} // namespace repodesk
