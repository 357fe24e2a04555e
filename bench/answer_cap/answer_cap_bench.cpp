// Lists a github account through the real window (offscreen) while the simulator answers
// with 200 MB, or without end, and prints how far the process's peak memory rose above
// what it held before the click, next to the same for an ordinary answer, and the ratio
// of the rise to the answer size cap. Prints figures; asserts nothing.
#include "bench/window_bench_support.h"
#include "common/widgets/app_frame.h"
#include "hostsim/server.h"
#include "repodesk/window/Unit1.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 3;

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// Writing 5 to clear_refs starts the peak (VmHWM) afresh at the present size.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir caDir;
    bench::prepareWindowBenchmark(caDir);

    hostsim::SeedAccount account;
    account.kind = hostsim::Kind::Github;
    account.login = "bench";
    account.token = "token-github";
    for (int i = 0; i < 10; ++i)
        account.repositories.push_back({"repo-" + std::to_string(i), "an ordinary repository"});
    hostsim::Seed seed;
    seed.accounts = {account};
    hostsim::Server server(seed, hostsim::ServerOptions{true, caDir.path().toStdString()});
    server.start();

    bench::PrintingPrompts prompts;
    // Failures of a listing reach the error box through the application frame.
    common::GuardedApplication application(argc, argv, prompts);
    QTemporaryDir programDir;
    QFile credentials(programDir.filePath("noenc-urls-pats.txt"));
    if (!credentials.open(QIODevice::WriteOnly))
        return 1;
    credentials.write(
        ("benchmark account\ngithub-bench\n" + server.baseUrl(hostsim::Kind::Github) + "\nbench\ntoken-github\n")
            .c_str());
    credentials.close();

    repodesk::TForm1 form({}, programDir.path(), prompts);
    form.show();
    form.ListClick(); // the window's first listing allocates what every later one reuses
    bench::waitForRun(form);
    if (!resetPeak()) {
        std::printf("cannot reset the peak memory (/proc/self/clear_refs)\n");
        return 1;
    }

    const double capMegabytes = double(repodesk::HttpLimits().answerBytes) / (1 << 20);
    std::printf("peak memory above the size before the List click (VmHWM - VmRSS), median of %d runs;\n", kRuns);
    std::printf("answer size cap %.0f MiB\n", capMegabytes);
    std::printf("%-22s %12s %10s %12s  %s\n", "answer", "rise (MiB)", "rise/cap", "time (s)", "error box");
    struct Case {
        const char* name;
        long long bytes; // -1: the ordinary answer; 0: without end
    };
    const Case cases[] = {{"ordinary (baseline)", -1}, {"200 MB", 200LL * 1000 * 1000}, {"without end", 0}};
    for (const Case& c : cases) {
        server.clearFaults();
        if (c.bytes >= 0) {
            hostsim::Fault huge{hostsim::FaultType::HugeBody, "/user/repos"};
            huge.bytes = c.bytes;
            server.addFault(huge);
        }
        std::vector<double> rises, times;
        QString failures; // the error box's text, when the listing failed
        for (int run = 0; run < kRuns; ++run) {
            QApplication::processEvents();
            resetPeak();
            const long before = statusKilobytes("VmRSS");
            const auto start = std::chrono::steady_clock::now();
            prompts.lastError.clear();
            form.ListClick();
            bench::waitForRun(form);
            if (!prompts.lastError.isEmpty())
                failures = prompts.lastError;
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            rises.push_back(double(statusKilobytes("VmHWM") - before) / 1024);
        }
        std::printf("%-22s %12.1f %10.2f %12.2f  %s\n", c.name, median(rises), median(rises) / capMegabytes,
                    median(times), qPrintable(failures));
    }
    return 0;
}
