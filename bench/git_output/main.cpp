// How fast the git tools take in a large output, against "git log -p | cat > /dev/null" (git
// writing into a pipe that is read and thrown away) timed in the same run. Every measurement
// runs in a fresh process (this program again), rounds interleaved, median of the rounds;
// the load of the machine is printed with the figures. Prints figures only.
//
//   bench_git_output [megabytes of log, default 100] [rounds, default 3] [repository folder]
// With a folder, the repository is generated there once and reused by later runs.
#include "bench/git_output/history_generator.h"
#include "bench/git_output/jobs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

using Figures = QMap<QString, double>;

double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The baseline, timed from outside: wall and the processor time of the shell, git and cat.
Figures baseline(const QString& folder)
{
    QProcess shell;
    shell.setWorkingDirectory(folder);
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    shell.start("sh", {"-c", "git log -p | cat > /dev/null"});
    shell.waitForFinished(-1);
    return {{"wall", timer.nsecsElapsed() / 1e9}, {"cpu", childrenCpuSeconds() - cpuBefore}};
}

// One job in a fresh process; its figures come back as "name=value" words.
Figures job(const QString& name, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {"--job", name});
    process.waitForFinished(-1);
    Figures figures;
    for (const QString& word : QString::fromUtf8(process.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts)) {
        const QStringList pair = word.trimmed().split('=');
        if (pair.size() == 2)
            figures[pair[0]] = pair[1].toDouble();
    }
    if (process.exitCode() != 0 || figures.isEmpty())
        std::fprintf(stderr, "job %s failed\n", qPrintable(name));
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double medianOf(const std::vector<Figures>& rounds, const QString& name)
{
    std::vector<double> values;
    for (const Figures& figures : rounds)
        values.push_back(figures.value(name));
    return median(values);
}

QString load()
{
    double averages[3] = {};
    getloadavg(averages, 3);
    return QString("%1 %2 %3").arg(averages[0], 0, 'f', 2).arg(averages[1], 0, 'f', 2).arg(averages[2], 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QString(argv[1]) == "--job") {
        const QString name = argv[2];
        if (name == "waiting")
            return bench::runWaitingCapture();
        if (name == "live")
            return bench::runLiveCapture(argc, argv);
        if (name == "gitterm")
            return bench::runGitterm(argc, argv);
        return 2;
    }
    QCoreApplication app(argc, argv);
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

    const QString loadBefore = load();
    std::vector<Figures> base, waiting, live, gitterm;
    for (int round = 0; round < rounds; ++round) {
        base.push_back(baseline(folder));
        waiting.push_back(job("waiting", folder));
        live.push_back(job("live", folder));
        gitterm.push_back(job("gitterm", folder));
    }
    const double baseWall = medianOf(base, "wall");
    const double baseCpu = medianOf(base, "cpu");
    const double megabytesOut = medianOf(live, "bytes") / 1048576.0;

    std::printf("git log -p: %.1f MB, %.0f lines; median of %d rounds; load average before %s, after %s\n",
                megabytesOut, medianOf(live, "lines"), rounds, qPrintable(loadBefore), qPrintable(load()));
    std::printf("cpu: processor time of git and its reader together; own: of the reader's process alone\n");
    std::printf(
        "                                            wall s   cpu s   own s   wall ratio  cpu ratio  peak MB\n");
    std::printf("baseline  git log -p | cat > /dev/null     %7.3f %7.3f\n", baseWall, baseCpu);
    auto row = [&](const char* label, const std::vector<Figures>& figures) {
        const double wall = medianOf(figures, "wall");
        const double cpu = medianOf(figures, "cpu");
        std::printf("%-42s %7.3f %7.3f %7.3f   %6.2f x   %6.2f x  %7.1f\n", label, wall, cpu, medianOf(figures, "own"),
                    wall / baseWall, cpu / baseCpu, medianOf(figures, "peak"));
    };
    row("runner, waiting form (one string)", waiting);
    row("runner, live form (output store)", live);
    row("gitterm, Enter to exit code in Label2", gitterm);
    std::printf("gitterm: %.0f lines in Memo1, exit code %.0f; first full screen %.1f ms; longest event-loop stall "
                "%.1f ms; peak memory %.2f x the output\n",
                medianOf(gitterm, "lines"), medianOf(gitterm, "exit"), medianOf(gitterm, "first"),
                medianOf(gitterm, "stall"), medianOf(gitterm, "peak") / megabytesOut);
    return 0;
}
