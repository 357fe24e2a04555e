#pragma once
// An operation's run from a terminal: everything happens on the calling thread, and the
// progress ("page 12", "3 of 8", a rate limit's countdown) goes to standard error when that
// is a terminal. A Ctrl-C (Interruption) is its stop.
#include "gitrun/run_console_command.h"
#include "repodesk/engine/run/run_context.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace repodesk::cli {

class TerminalRun : public RunContext {
public:
    explicit TerminalRun(bool showProgress) : showProgress_(showProgress) {}
    ~TerminalRun() override;

    bool stopRequested() const override;
    void toWindow(std::function<void()> show) override { show(); }
    void askWindow(std::function<void()> show) override { show(); }
    // From any thread (a listing's pages are fetched on a thread of their own). The text
    // says how far it is ("page 12", "deleting 3 of 8: name").
    void progress(int done, int total, const QString& text) override;
    // Clears the progress line before a result line goes to the same terminal.
    void clearLine();
    // A running git is asked to end at a Ctrl-C.
    gitrun::RunStop* gitStop() override;

private:
    void watchForStop();

    const bool showProgress_;
    std::mutex mutex_;
    bool lineShown_ = false; // a progress line waits to be cleared
    std::unique_ptr<gitrun::RunStop> gitStop_;
    std::condition_variable ending_;
    bool ended_ = false;
    std::thread watcher_; // passes a Ctrl-C on to gitStop_
};

} // namespace repodesk::cli
