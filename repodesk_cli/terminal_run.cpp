#include "repodesk_cli/terminal_run.h"

#include "repodesk/answer_text.h"

#include <cstdio>

namespace repodesk::cli {

TerminalRun::~TerminalRun()
{
    if (lineShown_)
        std::fputs("\r\033[K", stderr);
}

void TerminalRun::progress(int done, int total, const QString& text)
{
    if (!showProgress_)
        return;
    QString line = shownLine(text);
    if (total > 0)
        line += QStringLiteral(" (%1 of %2 done)").arg(done).arg(total);
    const std::lock_guard<std::mutex> lock(mutex_);
    // One line that each step overwrites.
    std::fprintf(stderr, "\r\033[K%s", line.toUtf8().constData());
    std::fflush(stderr);
    lineShown_ = true;
}

} // namespace repodesk::cli
