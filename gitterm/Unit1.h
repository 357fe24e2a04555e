#pragma once
// The git command window. Edit1: the arguments for git (Enter runs them, Up and Down walk the
// commands run before, Escape stops git); StopButton: stops git and its process group;
// Label2: the exit code of the last run; Label1: the working directory; Memo1: the output of
// the last run, shown as it arrives.
#include "gitrun/console_run.h"
#include "gitterm/command_history.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace common {
class OutputView;
}

namespace gitterm {

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // arguments: the command line after the program name; the first names a path whose
    // directory part becomes the working directory. Throws gitrun::PathError when it is rejected.
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // Starts one run of git with the text of Edit1; the window goes on reacting while git
    // runs. Nothing starts while a run goes on, nor in a working directory that could not
    // be entered.
    void DoItClick();
    // Ends the running git and its process group; a second call kills them.
    void StopClick();
    bool isRunning() const { return run_.isRunning(); }

    QLineEdit* Edit1;
    QLabel* Label2;
    QLabel* Label1;
    common::OutputView* Memo1;
    QPushButton* StopButton;

signals:
    // A run is over: Label2 shows its exit code and Memo1 holds its whole output.
    void runFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    // Returns true when the key has been used up: Enter, Up, Down.
    bool Edit1KeyPress(int key);
    void showArrivedOutput();
    void startFailed();
    void runEnded(bool ended, int exitCode);

    std::unique_ptr<Ui::TForm1> ui;
    gitrun::ConsoleRun run_;
    CommandHistory history_;
    bool directoryEntered_ = false;
};

} // namespace gitterm
