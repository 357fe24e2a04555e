// How fast the git tools take in a large output: git writing "git log -p" to /dev/null is the
// baseline; the runner's capture (byte form) and gitterm's run until Memo1 holds the text are
// measured against it in the same run. Prints figures only.
//
//   bench_git_output [megabytes of log, default 100] [rounds, default 3] [repository folder]
// With a folder, the repository is generated there once and reused by later runs.
#include "bench/git_output/history_generator.h"
#include "gitrun/run_console_command.h"
#include "gitterm/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace
{

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall time and the processor time of this process and its children together; processor
// time hardly depends on how busy the machine is, wall time does.
struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
};

// Best of the rounds: the least disturbed by the other work on the machine.
Timing best(int rounds, const std::function<void()>& work)
{
    Timing result;
    for (int round = 0; round < rounds; ++round) {
        const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        work();
        result.wall = std::min(result.wall, timer.nsecsElapsed() / 1e9);
        result.cpu = std::min(result.cpu, cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    QTemporaryDir temporaryFolder;
    const QString folder = argc > 3 ? QDir(argv[3]).absolutePath() : temporaryFolder.path();
    if (!QDir(folder + "/.git").exists()) {
        QElapsedTimer generation;
        generation.start();
        if (!QDir().mkpath(folder) || !bench::generateHistory(folder, megabytes))
            return 1;
        std::printf("repository generated in %.1f s\n", generation.nsecsElapsed() / 1e9);
    }
    QDir::setCurrent(folder);

    const Timing baseline = best(rounds, [] {
        QProcess git;
        git.setStandardOutputFile(QProcess::nullDevice());
        git.start("git", {"log", "-p"});
        git.waitForFinished(-1);
    });

    size_t captured = 0;
    const Timing capture = best(rounds, [&] {
        int32_t exitCode = -1;
        captured = gitrun::RunConsoleCommand(std::string("git"), "log -p", exitCode).size();
    });
    const long capturePeak = peakMegabytes();

    gitterm::TForm1 form({folder + "/x"});
    form.Edit1->setText("log -p");
    const Timing display = best(rounds, [&] { form.DoItClick(); });
    const int memoLines = form.Memo1->blockCount();
    const Timing firstPaint = best(1, [&] {
        form.show();
        QApplication::processEvents();
    });

    std::printf("git log -p output: %.1f MB, %d memo lines; best of %d rounds\n", captured / 1048576.0, memoLines,
                rounds);
    std::printf("                                   wall s   cpu s   wall ratio       cpu ratio\n");
    std::printf("baseline  git log -p > /dev/null  %7.3f %7.3f\n", baseline.wall, baseline.cpu);
    std::printf("capture   RunConsoleCommand bytes %7.3f %7.3f   %5.2f x baseline %5.2f x baseline\n", capture.wall,
                capture.cpu, capture.wall / baseline.wall, capture.cpu / baseline.cpu);
    std::printf("display   gitterm DoItClick       %7.3f %7.3f   %5.2f x capture  %5.2f x capture\n", display.wall,
                display.cpu, display.wall / capture.wall, display.cpu / capture.cpu);
    std::printf("first paint of the filled window  %7.3f %7.3f\n", firstPaint.wall, firstPaint.cpu);
    std::printf("peak memory (ru_maxrss)  after capture %ld MB, after display %ld MB\n", capturePeak, peakMegabytes());
    return 0;
}
