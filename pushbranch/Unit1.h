#pragma once
// The push tool's window. It shows at once and runs git without any input: git lists the
// local branches, the checked-out one (else the listing's last line) names the branch, and git
// pushes it to origin with -u, its report showing as it arrives.
// Label2: the branch text pushed; Label1: the working directory, then the exit code of the
// listing, then that of the push; Memo1: the listing followed by the push's output;
// StopButton (or Escape): stops the running git and its process group.
#include "gitrun/console_run.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace common {
class OutputView;
}

namespace pushbranch {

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

    // Ends the running git and its process group (a second call kills them); after a stopped
    // listing nothing is pushed.
    void StopClick();
    bool isRunning() const { return run_.isRunning(); }

    QLabel* Label2;
    QLabel* Label1;
    common::OutputView* Memo1;
    QPushButton* StopButton;

signals:
    // Both runs are over, or the one that ended the job: the labels and Memo1 are final.
    void jobFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Step { Listing, Push };
    void startRun(Step step, const std::string& arguments);
    void showArrivedOutput();
    void startFailed();
    void runEnded(bool ended, int exitCode);
    void listingEnded();

    std::unique_ptr<Ui::TForm1> ui;
    gitrun::ConsoleRun run_;
    Step step_ = Step::Listing;
    // -1 stays when the runner fails before git has ended; both runs share it.
    int32_t exitCode_ = -1;
    bool stopped_ = false;
    std::string listing_;
};

// The lines of an output, split at each line feed: a final line feed adds no empty line after it,
// an empty output gives none. Each line is decoded with the ANSI code page up to its first zero byte.
QStringList outputLines(const std::string& output);

// The branch text, taken from the line git marks as checked out ("* main"), or from the last
// line when none is marked: all but the line's first character, so "* main" gives " main".
// No line, or an empty one, gives an empty text.
QString branchText(const QStringList& listing);

// The checked-out line names no branch: a detached HEAD ("* (HEAD detached at 1a2b3c4)"), or
// a rebase in progress. Branch names hold no blanks; those descriptions always do.
bool isDetachedHead(const QStringList& listing);

} // namespace pushbranch
