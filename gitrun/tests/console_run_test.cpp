#include "gitrun/console_run.h"

#include "gitrun/run_console_command.h"
#include "gitrun/testing/stderr_capture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const std::string testChild = GITRUN_TEST_CHILD;

// Collects what a run hands over, as a window does.
struct Receiver {
    explicit Receiver(gitrun::ConsoleRun& consoleRun) : run(consoleRun)
    {
        QObject::connect(&consoleRun, &gitrun::ConsoleRun::outputArrived, [this] {
            const std::string_view piece = run.takeOutput();
            output += piece;
            largestPiece = std::max(largestPiece, piece.size());
            EXPECT_FALSE(finished) << "output after the end";
        });
        QObject::connect(&consoleRun, &gitrun::ConsoleRun::finished, [this](bool ended, int code) {
            finished = true;
            this->ended = ended;
            exitCode = code;
        });
    }
    bool waitForEnd(int milliseconds = 30000)
    {
        return QTest::qWaitFor([this] { return finished; }, milliseconds);
    }

    gitrun::ConsoleRun& run;
    std::string output;
    size_t largestPiece = 0;
    bool finished = false;
    bool ended = false;
    int exitCode = -1;
};

TEST(ConsoleRun, HandsOverOutputBeforeTheChildEnds)
{
    gitrun::ConsoleRun run;
    Receiver receiver(run);
    ASSERT_TRUE(run.start(testChild, "line:first sleep:30000 line:second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.output.empty(); }, 10000));
    EXPECT_EQ(receiver.output, "first\n");
    EXPECT_TRUE(run.isRunning());
    EXPECT_FALSE(receiver.finished);
    run.stop();
    ASSERT_TRUE(receiver.waitForEnd());
    EXPECT_FALSE(run.isRunning());
    EXPECT_EQ(receiver.output, "first\n");
    EXPECT_TRUE(receiver.ended);
    EXPECT_EQ(receiver.exitCode, 128 + SIGTERM);
}

// Also when the window takes its time: the output piles up and is handed over in pieces of at
// most 1 MiB, so taking it never holds the window's thread for long.
TEST(ConsoleRun, LargeOutputArrivesWholeAndInOrderInBoundedPieces)
{
    const std::string arguments = "big:10485883 err:end exit:7";
    int32_t exitCode = -1;
    const std::string expected = gitrun::RunConsoleCommand(testChild, arguments, exitCode);
    gitrun::ConsoleRun run;
    Receiver receiver(run);
    ASSERT_TRUE(run.start(testChild, arguments));
    QTest::qSleep(300); // the window's thread busy elsewhere while the child writes
    ASSERT_TRUE(receiver.waitForEnd());
    EXPECT_TRUE(receiver.output == expected) << receiver.output.size() << " bytes of " << expected.size();
    EXPECT_EQ(receiver.exitCode, 7);
    EXPECT_LE(receiver.largestPiece, size_t{1024 * 1024});
}

struct StopCase {
    const char* name;
    std::string program; // the test child when empty
    std::string arguments;
    int stops;
    int exitCode;
};

class ConsoleRunStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(ConsoleRunStopTest, EndsTheChildAndItsGroupWithTheSignalsCode)
{
    gitrun::ConsoleRun run;
    Receiver receiver(run);
    ASSERT_TRUE(run.start(GetParam().program.empty() ? testChild : GetParam().program, GetParam().arguments));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.output.find("ready") != std::string::npos; }, 5000));
    QElapsedTimer timer;
    timer.start();
    for (int stop = 0; stop < GetParam().stops; ++stop) {
        run.stop();
        QTest::qWait(stop + 1 < GetParam().stops ? 300 : 0);
    }
    ASSERT_TRUE(receiver.waitForEnd(10000));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(receiver.ended);
    EXPECT_EQ(receiver.exitCode, GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Children, ConsoleRunStopTest,
                         ::testing::Values(StopCase{"AskedToEnd", "", "line:ready sleep:60000", 1, 128 + SIGTERM},
                                           StopCase{"IgnoringTheRequestIsKilledAtTheSecondStop", "",
                                                    "ignoreterm line:ready sleep:60000", 2, 128 + SIGKILL},
                                           // Without the group, the grandchild would hold the pipe open for a minute.
                                           StopCase{"GrandchildHoldingThePipeEndsToo", "sh",
                                                    R"(-c "sleep 60 & echo ready; wait")", 1, 128 + SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleRun, ClosingWhileTheChildRunsKillsIt)
{
    std::string output;
    {
        gitrun::ConsoleRun run;
        Receiver receiver(run);
        ASSERT_TRUE(run.start("sh", R"(-c "echo $$; exec sleep 60")"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.output.find('\n') != std::string::npos; }, 5000));
        output = receiver.output;
    }
    const pid_t child = std::stoi(output);
    EXPECT_EQ(kill(child, 0), -1) << "the child is gone and reaped";
    EXPECT_EQ(errno, ESRCH);
}

TEST(ConsoleRun, AProgramThatCannotStartIsReportedOnStandardError)
{
    gitrun::ConsoleRun run;
    gitrun::testing::StderrCapture stderrCapture;
    EXPECT_FALSE(run.start("gitrun-no-such-program", "status"));
    EXPECT_EQ(stderrCapture.text(), "CreateProcess is Error!\n");
    EXPECT_FALSE(run.isRunning());
}

// The reason the windows show when git cannot be started: the system's words.
TEST(ConsoleRun, AStartFailureSaysWhy)
{
    QTemporaryDir folder;
    QFile notExecutable(folder.filePath("gitrun-not-executable"));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.path()) + ":" + savedPath);
    const struct {
        const char* program;
        const char* reason;
    } cases[] = {
        {"gitrun-no-such-program", "No such file or directory"},
        {"gitrun-not-executable", "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        gitrun::ConsoleRun run;
        gitrun::testing::StderrCapture stderrCapture;
        EXPECT_FALSE(run.start(c.program, "status"));
        EXPECT_EQ(stderrCapture.text(), "CreateProcess is Error!\n");
        EXPECT_EQ(run.startFailure(), c.reason);
    }
    qputenv("PATH", savedPath);
}

TEST(ConsoleRun, RunsAgainAfterAnEnd)
{
    gitrun::ConsoleRun run;
    Receiver receiver(run);
    ASSERT_TRUE(run.start(testChild, "out:one"));
    EXPECT_FALSE(run.start(testChild, "out:two")) << "one run at a time";
    ASSERT_TRUE(receiver.waitForEnd());
    receiver.finished = false;
    ASSERT_TRUE(run.start(testChild, "out:three exit:2"));
    ASSERT_TRUE(receiver.waitForEnd());
    EXPECT_EQ(receiver.output, "onethree");
    EXPECT_EQ(receiver.exitCode, 2);
}

} // namespace
