#pragma once
// One operation's work on a thread of its own, so the window keeps repainting and
// answering while requests and git run. What the work shows reaches the window through
// queued calls, in order; the window never waits for the work. One run at a time.
#include "gitrun/run_console_command.h"
#include "repodesk/engine/run/run_context.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace repodesk {

class OperationRun : public QObject, public RunContext {
    Q_OBJECT

public:
    explicit OperationRun(QObject* parent = nullptr) : QObject(parent) {}
    // Asks a running work to stop and waits for it.
    ~OperationRun() override;

    // From the window's thread: true from start until finished has been emitted.
    bool isRunning() const { return running_; }
    // Starts work on its thread; nothing when a run is going on.
    void start(std::function<void(RunContext&)> work);
    // Asks the work to stop after the request in flight; a running git child is ended.
    void stop();

    // RunContext, for the work's thread.
    bool stopRequested() const override { return stopAsked_; }
    void toWindow(std::function<void()> show) override;
    void askWindow(std::function<void()> show) override;
    void progress(int done, int total, const QString& text) override;
    gitrun::RunStop* gitStop() override { return gitStop_.get(); }

signals:
    void progressed(int done, int total, const QString& text);
    // After everything the work handed over was shown. A failure that ended the work
    // (an exception) is raised on the window's thread after this signal, so the
    // application frame shows it in its error box.
    void finished();

private:
    void end(std::exception_ptr failure);

    std::thread worker_;
    bool running_ = false;
    std::atomic<bool> stopAsked_{false};
    std::unique_ptr<gitrun::RunStop> gitStop_ = std::make_unique<gitrun::RunStop>(); // one per run
    std::mutex mutex_; // guards shown_ and the progress below
    std::condition_variable shownOrStopped_;
    bool shown_ = false;
    // The latest progress; one queued call at a time shows it, however fast pages arrive.
    int progressDone_ = 0;
    int progressTotal_ = 0;
    QString progressText_;
    bool progressQueued_ = false;
};

} // namespace repodesk
