#pragma once
// An operation's run from a terminal: everything happens on the calling thread, and the
// progress ("page 12", "3 of 8") goes to standard error when that is a terminal.
#include "repodesk/engine/run/run_context.h"

#include <mutex>

namespace repodesk::cli {

class TerminalRun : public RunContext {
public:
    explicit TerminalRun(bool showProgress) : showProgress_(showProgress) {}
    ~TerminalRun() override;

    bool stopRequested() const override { return false; }
    void toWindow(std::function<void()> show) override { show(); }
    void askWindow(std::function<void()> show) override { show(); }
    // From any thread (a listing's pages are fetched on a thread of their own). The text
    // says how far it is ("page 12", "deleting 3 of 8: name").
    void progress(int done, int total, const QString& text) override;
    // Clears the progress line before a result line goes to the same terminal.
    void clearLine();
    gitrun::RunStop* gitStop() override { return nullptr; }

private:
    const bool showProgress_;
    std::mutex mutex_;
    bool lineShown_ = false; // a progress line waits to be cleared
};

} // namespace repodesk::cli
