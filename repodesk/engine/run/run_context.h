#pragma once
// What an operation's work sees of the run it belongs to: whether the user asked it to
// stop, a way to the window's thread for everything it shows, and its progress. The work
// itself touches no widget; it hands the window what to show.
#include <QString>
#include <functional>

namespace gitrun {
class RunStop;
}

namespace repodesk {

class RunContext {
public:
    virtual ~RunContext() = default;
    // The user asked to stop: the work ends after the request in flight.
    virtual bool stopRequested() const = 0;
    // show runs on the window's thread, after everything handed over before it.
    virtual void toWindow(std::function<void()> show) = 0;
    // As toWindow, and the work waits until show has returned (a message box the user
    // closes before the next request goes out), or until a stop is asked for.
    virtual void askWindow(std::function<void()> show) = 0;
    // done of total steps (total 0: not known), and a short text such as "page 12".
    virtual void progress(int done, int total, const QString& text) = 0;
    // Ends a running git when the user asks to stop.
    virtual gitrun::RunStop* gitStop() = 0;
};

// The work on the window's thread itself, for routines the window calls one at a time:
// everything is shown at once and nothing stops it.
class DirectRun : public RunContext {
public:
    bool stopRequested() const override { return false; }
    void toWindow(std::function<void()> show) override { show(); }
    void askWindow(std::function<void()> show) override { show(); }
    void progress(int, int, const QString&) override {}
    gitrun::RunStop* gitStop() override { return nullptr; }
};

} // namespace repodesk
