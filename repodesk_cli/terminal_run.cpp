#include "repodesk_cli/terminal_run.h"

#include "repodesk/engine/http/answer_text.h"
#include "repodesk_cli/interruption.h"

#include <cstdio>

namespace repodesk::cli {

TerminalRun::~TerminalRun()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
    }
    ending_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
    clearLine();
}

bool TerminalRun::stopRequested() const
{
    return Interruption::happened();
}

void TerminalRun::clearLine()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!lineShown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    lineShown_ = false;
}

void TerminalRun::progress(int, int, const QString& text)
{
    if (!showProgress_)
        return;
    const QString line = shownLine(text);
    const std::lock_guard<std::mutex> lock(mutex_);
    // One line that each step overwrites.
    std::fprintf(stderr, "\r\033[K%s", line.toUtf8().constData());
    std::fflush(stderr);
    lineShown_ = true;
}

gitrun::RunStop* TerminalRun::gitStop()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!gitStop_) {
        gitStop_ = std::make_unique<gitrun::RunStop>();
        watcher_ = std::thread([this] { watchForStop(); });
    }
    return gitStop_.get();
}

// A signal handler can only set a flag: this passes it on to a running git.
void TerminalRun::watchForStop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_ && !Interruption::happened())
        ending_.wait_for(lock, std::chrono::milliseconds(50));
    if (!ended_)
        gitStop_->stop();
}

} // namespace repodesk::cli
