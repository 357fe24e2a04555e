#pragma once
// A run of a console program whose output the window receives as it arrives, while its
// event loop goes on: a reader thread waits on the child's pipe and wakes the window's
// thread with a queued call when bytes have come.
// Three buffers take turns (the reader's, the one handed over, the window's), so bytes are
// not copied on the way unless the window falls behind. The child and its group can be
// stopped at any moment.
#include "gitrun/console_process.h"

#include <QObject>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace gitrun {

class ConsoleRun : public QObject {
    Q_OBJECT
public:
    explicit ConsoleRun(QObject* parent = nullptr);
    // A child still running is killed with its group, and the reader waited for.
    ~ConsoleRun() override;

    // Starts commandName, one blank, argumentText, as RunConsoleCommand does. Returns false,
    // with the runner's message on standard error, when it cannot start or a run is going on.
    bool start(const std::string& commandName, const std::string& argumentText,
               const EnvironmentEntries& extraEnvironment = {});
    bool isRunning() const { return process_ != nullptr; }
    // Why the last start that could not start the program failed, in the system's words (UTF-8).
    const std::string& startFailure() const { return startFailure_; }

    // Ends the child and its process group: the first call asks them to end (exit code
    // 128 + 15), a further one kills them (128 + 9).
    void stop();

    // The output that arrived since the last call, up to 1 MiB of it (a further outputArrived
    // follows for the rest); valid until the next call.
    std::string_view takeOutput();

signals:
    // There is output to take.
    void outputArrived();
    // The run is over and all its output has been handed over. ended: the child's end was
    // seen and exitCode is its exit code; false: the runner failed after the start (its
    // message is on standard error) and, as with the waiting runner, the output counts as empty.
    void finished(bool ended, int exitCode);

private:
    // Bytes without the zero-filling of std::string's growth.
    struct Bytes {
        std::unique_ptr<char[]> data;
        size_t size = 0;
        size_t capacity = 0;
        void reserveFree(size_t free);
        void append(const Bytes& more);
    };

    void readToEnd();
    void ended(bool success, int exitCode);
    void wakeUp();
    bool hasOutputLeft();

    std::unique_ptr<ConsoleProcess> process_;
    std::string startFailure_;
    std::thread reader_;
    bool stopAsked_ = false;
    std::mutex mutex_; // guards arrived_ and wakeUpPosted_
    Bytes arrived_;
    bool wakeUpPosted_ = false;
    Bytes taken_;           // the window's
    size_t handedOver_ = 0; // of taken_
    bool tookOutput_ = false;
};

} // namespace gitrun
