#include "bench/git_output/jobs.h"

#include "common/output_view/output_text.h"
#include "common/output_view/output_view.h"
#include "gitrun/console_run.h"
#include "gitrun/run_console_command.h"
#include "gitterm/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace bench {
namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Wall and processor time from construction to report(): of this process and git together
// (cpu), and of this process alone (own).
struct Stopwatch {
    Stopwatch() : ownAtStart(cpuSeconds(RUSAGE_SELF)), gitAtStart(cpuSeconds(RUSAGE_CHILDREN)) { timer.start(); }
    void report(const char* extra = "") const
    {
        const double own = cpuSeconds(RUSAGE_SELF) - ownAtStart;
        const double git = cpuSeconds(RUSAGE_CHILDREN) - gitAtStart;
        std::printf("wall=%.4f cpu=%.4f own=%.4f peak=%.1f %s\n", timer.nsecsElapsed() / 1e9, own + git, own,
                    peakMegabytes(), extra);
    }
    QElapsedTimer timer;
    double ownAtStart;
    double gitAtStart;
};

// The longest gap between two beats of a 2 ms timer, less the 2 ms: how long the event loop
// could not react.
class StallProbe {
public:
    StallProbe()
    {
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(2);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            if (clock_.isValid())
                longest_ = std::max(longest_, clock_.nsecsElapsed() / 1e6 - 2);
            clock_.start();
        });
        beat_.start();
    }
    double longestMilliseconds() const { return longest_; }

private:
    QTimer beat_;
    QElapsedTimer clock_;
    double longest_ = 0;
};

} // namespace

int runWaitingCapture()
{
    const Stopwatch stopwatch;
    int32_t exitCode = -1;
    const size_t size = gitrun::RunConsoleCommand(std::string("git"), "log -p", exitCode).size();
    stopwatch.report(QString("bytes=%1 exit=%2").arg(size).arg(exitCode).toUtf8().constData());
    return 0;
}

int runLiveCapture(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Stopwatch stopwatch;
    common::OutputText text(common::ZeroByte::EndsText, common::FinalLineFeed::StartsALine);
    gitrun::ConsoleRun run;
    QObject::connect(&run, &gitrun::ConsoleRun::outputArrived, [&] { text.append(run.takeOutput()); });
    int32_t exitCode = -1;
    QObject::connect(&run, &gitrun::ConsoleRun::finished, [&](bool, int code) {
        exitCode = code;
        QCoreApplication::quit();
    });
    if (!run.start("git", "log -p"))
        return 1;
    QCoreApplication::exec();
    stopwatch.report(
        QString("bytes=%1 lines=%2 exit=%3").arg(text.size()).arg(text.lineCount()).arg(exitCode).toUtf8().constData());
    return 0;
}

int runGitterm(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gitterm::TForm1 form({});
    form.show();
    QApplication::processEvents();
    form.Edit1->setText("log -p");

    double firstScreen = -1;
    const Stopwatch stopwatch;
    // The first paint of Memo1 with a full screen of lines.
    struct FirstScreen : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted();
            return false;
        }
    } firstScreenWatch;
    const int64_t screenful = form.Memo1->viewport()->height() / QFontMetrics(form.Memo1->font()).lineSpacing();
    firstScreenWatch.painted = [&] {
        if (firstScreen < 0 && form.Memo1->lineCount() >= screenful)
            firstScreen = stopwatch.timer.nsecsElapsed() / 1e6;
    };
    form.Memo1->viewport()->installEventFilter(&firstScreenWatch);
    StallProbe stalls;
    QObject::connect(&form, &gitterm::TForm1::runFinished, &QApplication::quit);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.Edit1, &enter);
    QApplication::exec();
    stopwatch.report(QString("lines=%1 exit=%2 first=%3 stall=%4")
                         .arg(form.Memo1->lineCount())
                         .arg(form.Label2->text())
                         .arg(firstScreen, 0, 'f', 1)
                         .arg(stalls.longestMilliseconds(), 0, 'f', 1)
                         .toUtf8()
                         .constData());
    return 0;
}

} // namespace bench
