#include "repodesk_cli/terminal_run.h"

#include "repodesk/engine/http/answer_text.h"

#include <cstdio>

namespace repodesk::cli {

TerminalRun::~TerminalRun()
{
    clearLine();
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

} // namespace repodesk::cli
