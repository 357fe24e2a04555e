/*
 * Runs the push window against git repositories made for each test, and its text helpers against
 * tables of sample listings. The tables feed outputLines, branchText and isDetachedHead directly.
 * The window tests start a job with PushJob, wait for jobFinished, then compare the labels and
 * Memo1 with what the bare origin holds. The fixture moves the process to the temporary directory
 * first, so the window can find the repository only through its argument. Tests that must catch a
 * push in progress install a pre-push hook that sleeps.
 */
#include "pushbranch/Unit1.h"

#include "common/testing/memo_lines.h"
#include "common/testing/recording_prompts.h"
#include "common/widgets/app_frame.h"
#include "gitrun/testing/git_fixture.h"
#include "gitrun/testing/stderr_capture.h"

#include "common/output_view/output_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using common::testing::memoLines;
using gitrun::testing::TemporaryRepository;

// The output is a std::string, not a C string, so that a case can hold a zero byte. The name
// becomes part of the test's name, so it must be unique and hold no blanks.
struct LinesCase {
    const char* name;
    std::string output;
    QStringList lines;
};

class OutputLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(OutputLinesTest, SplitsAtLineFeeds)
{
    EXPECT_EQ(pushbranch::outputLines(GetParam().output), GetParam().lines);
}

// In "a\n\n" the first line feed ends "a" and the second ends an empty line, which gives two
// lines. The zero byte case passes the length 6 because a plain C string would stop after "a"; its
// "b" is dropped, yet the line feed after it still starts the line "c".
INSTANTIATE_TEST_SUITE_P(Outputs, OutputLinesTest,
                         ::testing::Values(LinesCase{"Empty", "", {}},
                                           LinesCase{"OneLineWithoutLineFeed", "* main", {"* main"}},
                                           LinesCase{"FinalLineFeedAddsNoEmptyLine", "* main\n", {"* main"}},
                                           LinesCase{"LastLineWithoutLineFeed", "  a\n* b", {"  a", "* b"}},
                                           LinesCase{"TwoFinalLineFeedsGiveOneEmptyLine", "a\n\n", {"a", ""}},
                                           LinesCase{"CarriageReturnsStay", "a\r\nb\r\n", {"a\r", "b\r"}},
                                           LinesCase{"ZeroByteEndsItsLine", std::string("a\0b\nc\n", 6), {"a", "c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BranchCase {
    const char* name;
    QStringList listing;
    QString branch;
};

class BranchTextTest : public ::testing::TestWithParam<BranchCase> {};

TEST_P(BranchTextTest, DropsTheFirstCharacterOfTheCheckedOutOrElseTheLastLine)
{
    EXPECT_EQ(pushbranch::branchText(GetParam().listing), GetParam().branch);
}

// Git indents unmarked names with two blanks and marks the current one with "* ", so dropping one
// character leaves a blank in front: "* main" gives " main" and "  b" gives " b". An error text is
// treated like any last line and loses its first letter.
INSTANTIATE_TEST_SUITE_P(
    Listings, BranchTextTest,
    ::testing::Values(BranchCase{"NoLine", {}, ""}, BranchCase{"EmptyLastLineNoneMarked", {"  main", ""}, ""},
                      BranchCase{"OneCharacter", {"x"}, ""}, BranchCase{"CurrentBranch", {"* main"}, " main"},
                      BranchCase{"CurrentBranchBeforeOthers", {"* main", "  zz-old"}, " main"},
                      BranchCase{"CurrentBranchAmongOthers", {"  a", "* main", "  zz"}, " main"},
                      BranchCase{"NoneMarkedTakesTheLast", {"  a", "  b"}, " b"},
                      BranchCase{
                          "GitsErrorTakesTheLast", {"fatal: not a git repository"}, "atal: not a git repository"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DetachedCase {
    const char* name;
    QStringList listing;
    bool detached;
};

class DetachedHeadTest : public ::testing::TestWithParam<DetachedCase> {};

TEST_P(DetachedHeadTest, TellsWhenTheCheckedOutLineNamesNoBranch)
{
    EXPECT_EQ(pushbranch::isDetachedHead(GetParam().listing), GetParam().detached);
}

// An unmarked listing is not detached, even when empty; the window then goes on to the push and
// lets git answer.
INSTANTIATE_TEST_SUITE_P(Listings, DetachedHeadTest,
                         ::testing::Values(DetachedCase{"Detached", {"* (HEAD detached at 1a2b3c4)", "  main"}, true},
                                           DetachedCase{"Rebasing", {"* (no branch, rebasing main)", "  main"}, true},
                                           DetachedCase{"OnABranch", {"  alpha", "* main"}, false},
                                           DetachedCase{"NoneMarked", {"  main"}, false},
                                           DetachedCase{"NoLine", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window with a spy on the end of its job, which goes on after construction.
struct PushJob {
    // Members are built in the order of their declaration, so form must stay above finished: the
    // spy connects to a form that already exists. A signal emitted inside the form's constructor
    // would not be recorded.
    explicit PushJob(const QStringList& arguments) : form(arguments), finished(&form, &pushbranch::TForm1::jobFinished)
    {
    }
    // QSignalSpy::wait waits for a further emission. Without the isEmpty check, a job that ended
    // during an earlier qWaitFor would cost the full 60 seconds and then count as failed.
    bool waitForTheEnd() { return !finished.isEmpty() || finished.wait(60000); }

    pushbranch::TForm1 form;
    QSignalSpy finished;
};

// A repository with one commit on main and a bare repository as its origin; the process
// starts outside it, as when the tool is started with the path of a file in the repository.
class PushbranchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo.commitFile("README.md", "readme\n", "first");
        repo.addBareOrigin();
        QDir::setCurrent(QDir::tempPath());
    }

    // Asks the bare origin itself, not the local tracking branch. With --verify -q git prints
    // nothing for an unknown name, so an empty text means the branch was never pushed.
    QString remoteBranchCommit(const QString& branch) const
    {
        return gitrun::testing::git(repo.originPath(), {"rev-parse", "--verify", "-q", branch}).output.trimmed();
    }

    gitrun::testing::CurrentDirectoryGuard guard;
    TemporaryRepository repo;
};

// The job is not awaited, so the labels still hold what construction gave them. Memo1's width
// follows the rule of the resize test: 408 - 16 - 71 = 321.
TEST_F(PushbranchTest, LooksAsDesigned)
{
    pushbranch::TForm1 form({repo.filePath("README.md")});
    EXPECT_EQ(form.windowTitle(), "Form1");
    EXPECT_EQ(form.size(), QSize(408, 168));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.Label2->pos(), QPoint(24, 8));
    EXPECT_EQ(form.Label1->pos(), QPoint(176, 8));
    EXPECT_EQ(form.Memo1->geometry(), QRect(16, 32, 321, 168 - 32 - 8)) << "fits the window";
    EXPECT_EQ(form.StopButton->geometry(), QRect(346, 32, 54, 23)) << "to the right of Memo1";
    EXPECT_EQ(form.Label1->text(), repo.path()) << "the working directory until the listing has ended";
    EXPECT_EQ(form.Label2->text(), "") << "no branch until the listing has ended";
}

TEST_F(PushbranchTest, Memo1FitsTheWindowAsItIsResized)
{
    PushJob job({repo.filePath("README.md")});
    job.form.show();
    // Resized after show(), because Qt holds back the resize event of a hidden widget. At 700 by
    // 400 Memo1 becomes 613 by 360, and the button starts at 638 and ends at 692, 8 pixels from
    // the edge.
    job.form.resize(700, 400);
    EXPECT_EQ(job.form.Memo1->geometry(), QRect(16, 32, 700 - 16 - 71, 400 - 32 - 8));
    EXPECT_EQ(job.form.StopButton->pos(), QPoint(700 - 62, 32));
    ASSERT_TRUE(job.waitForTheEnd());
}

struct PushCase {
    const char* name;
    QStringList otherBranches;
    QString checkedOut;
    QStringList listing;
    QString branch;
};

// PushbranchTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class PushbranchPushTest : public PushbranchTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushbranchPushTest, PushesTheCheckedOutBranch)
{
    // The extra branches start at main's commit, which is why the pushed commit can be compared
    // with main whichever branch is checked out.
    for (const QString& other : GetParam().otherBranches)
        ASSERT_EQ(repo.git({"branch", other}).exitCode, 0);
    ASSERT_EQ(repo.git({"checkout", "-q", GetParam().checkedOut}).exitCode, 0);

    PushJob job({repo.filePath("README.md"), "ignored"});
    ASSERT_TRUE(job.waitForTheEnd());
    const pushbranch::TForm1& form = job.form;

    const QString pushed = GetParam().branch.trimmed();
    EXPECT_EQ(form.Label2->text(), GetParam().branch);
    EXPECT_EQ(form.Label1->text(), "0") << form.Memo1->text().toStdString();
    const QStringList memo = memoLines(form.Memo1);
    EXPECT_EQ(memo.mid(0, GetParam().listing.size()), GetParam().listing);
    EXPECT_TRUE(memo.join('\n').contains(pushed + " -> " + pushed)) << "git's push report follows the listing";
    EXPECT_FALSE(memo.last().isEmpty()) << "a final line feed adds no empty line";
    EXPECT_EQ(remoteBranchCommit(pushed), repo.git({"rev-parse", "main"}).output.trimmed());
    // The upstream exists only if the push was given -u.
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", pushed + "@{upstream}"}).output, "origin/" + pushed + "\n");
    for (const QString& other : GetParam().otherBranches) {
        // In OtherBranchCheckedOut, alpha is both an extra branch and the pushed one, so it is
        // skipped here.
        if (other != pushed) {
            EXPECT_EQ(remoteBranchCommit(other), "") << other.toStdString() << " was not pushed";
        }
    }
}

// Git sorts the names, so these put the marked line first, in the middle and last. Taking the last
// line regardless would push zz-old in the second case and zeta in the third.
INSTANTIATE_TEST_SUITE_P(
    Branches, PushbranchPushTest,
    ::testing::Values(
        PushCase{"OnlyMainCheckedOut", {}, "main", {"* main"}, " main"},
        PushCase{"CheckedOutBranchBeforeAnother", {"zz-old"}, "main", {"* main", "  zz-old"}, " main"},
        PushCase{"CheckedOutBranchAmongOthers", {"alpha", "zeta"}, "main", {"  alpha", "* main", "  zeta"}, " main"},
        PushCase{"CheckedOutBranchLast", {"alpha"}, "main", {"  alpha", "* main"}, " main"},
        PushCase{"OtherBranchCheckedOut", {"alpha"}, "alpha", {"* alpha", "  main"}, " alpha"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushbranchTest, DetachedHeadIsReportedAndNothingIsPushed)
{
    ASSERT_EQ(repo.git({"checkout", "-q", "--detach"}).exitCode, 0);
    PushJob job({repo.filePath("README.md")});
    ASSERT_TRUE(job.waitForTheEnd());
    const QStringList memo = memoLines(job.form.Memo1);
    ASSERT_EQ(memo.size(), 3) << memo.join('\n').toStdString();
    EXPECT_TRUE(memo[0].startsWith("* (HEAD detached at ")) << memo[0].toStdString();
    EXPECT_EQ(memo[1], "  main");
    EXPECT_EQ(memo[2], "HEAD is detached, on no branch: nothing is pushed.");
    EXPECT_EQ(job.form.Label2->text(), "");
    EXPECT_EQ(job.form.Label1->text(), "0") << "the listing's exit code";
    EXPECT_EQ(remoteBranchCommit("main"), "");
}

TEST_F(PushbranchTest, DirectoryThatCannotBeEnteredIsReportedAndNothingRuns)
{
    ASSERT_EQ(QDir::setCurrent(repo.path()), true); // git would find the repository from here
    // The directory part, "missing", does not exist. Label1 keeps that path because no exit code
    // ever replaces it.
    PushJob job({repo.filePath("missing/README.md")});
    ASSERT_TRUE(job.waitForTheEnd());
    EXPECT_EQ(memoLines(job.form.Memo1), QStringList({"Cannot enter the working directory \"" +
                                                      repo.filePath("missing") + "\": No such file or directory"}));
    EXPECT_EQ(job.form.Label1->text(), repo.filePath("missing"));
    EXPECT_EQ(job.form.Label2->text(), "");
    EXPECT_EQ(remoteBranchCommit("main"), "");
}

// A pre-push hook makes the push slow: it writes a line, then waits.
class SlowPushTest : public PushbranchTest {
protected:
    // Git runs pre-push before it sends anything, so origin stays unchanged while the hook sleeps.
    // ASSERT_TRUE requires a void function and leaves only this helper when it fails.
    void slowPushHook(int seconds) const
    {
        QFile hook(repo.filePath(".git/hooks/pre-push"));
        ASSERT_TRUE(hook.open(QIODevice::WriteOnly));
        hook.write("#!/bin/sh\necho checking before the push\nsleep " + QByteArray::number(seconds) + "\n");
        hook.close();
        // Git skips a hook that is not executable, and the push would then end at once.
        hook.setPermissions(hook.permissions() | QFileDevice::ExeOwner);
    }
};

TEST_F(SlowPushTest, WindowShowsAtOnceWithThePushsOutputAsItArrives)
{
    slowPushHook(2);
    QElapsedTimer timer;
    timer.start();
    PushJob job({repo.filePath("README.md")});
    job.form.show();
    // The hook alone takes 2 seconds, so a constructor that waited for the push could not meet
    // this limit.
    EXPECT_LT(timer.elapsed(), 1000) << "the window does not wait for git";
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.form.Memo1->text().contains("checking before the push"); }, 10000));
    EXPECT_TRUE(job.form.isRunning());
    EXPECT_EQ(job.form.Label2->text(), " main");
    EXPECT_EQ(job.form.Label1->text(), "0") << "the listing's exit code until the push ends";
    EXPECT_TRUE(job.form.StopButton->isEnabled());
    ASSERT_TRUE(job.waitForTheEnd());
    EXPECT_EQ(job.form.Label1->text(), "0");
    EXPECT_EQ(remoteBranchCommit("main"), repo.git({"rev-parse", "main"}).output.trimmed());
}

TEST_F(SlowPushTest, StopEndsThePushAndItsHook)
{
    // The sleep far exceeds the 10 second waits below, so an end within them comes from the stop
    // and not from the hook running out.
    slowPushHook(60);
    PushJob job({repo.filePath("README.md")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return job.form.Memo1->text().contains("checking before the push"); }, 10000));
    QTest::mouseClick(job.form.StopButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !job.finished.isEmpty(); }, 10000));
    // 143 is 128 + 15, the shell's way of reporting a process ended by SIGTERM.
    EXPECT_EQ(job.form.Label1->text(), "143");
    EXPECT_EQ(remoteBranchCommit("main"), "");
}

TEST_F(PushbranchTest, EmptyListingPushesWithAnEmptyBranchText)
{
    TemporaryRepository fresh; // no commit, so git lists no branch
    fresh.addBareOrigin();
    PushJob job({fresh.filePath("README.md")});
    ASSERT_TRUE(job.waitForTheEnd());
    EXPECT_EQ(job.form.Label2->text(), "");
    EXPECT_NE(job.form.Label1->text(), "0");
    EXPECT_FALSE(job.form.Memo1->text().isEmpty()) << "git's own answer to the push";
}

TEST_F(PushbranchTest, OutsideARepositoryGitsErrorsAreShown)
{
    QTemporaryDir outside;
    // Keeps git from searching the temporary directory and its parents for a repository. It must
    // be set before the job starts and stay until it ends, since the listing and the push both
    // inherit it.
    qputenv("GIT_CEILING_DIRECTORIES", QDir::tempPath().toUtf8());
    PushJob job({outside.filePath("file.txt")});
    ASSERT_TRUE(job.waitForTheEnd());
    qunsetenv("GIT_CEILING_DIRECTORIES");
    const pushbranch::TForm1& form = job.form;
    const QStringList memo = memoLines(form.Memo1);
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_TRUE(memo.first().startsWith("fatal: not a git repository")) << memo.first().toStdString();
    EXPECT_EQ(form.Label2->text(), memo.first().mid(1)) << "the listing's last line is git's error";
    EXPECT_EQ(form.Label1->text(), "128");
    EXPECT_EQ(memo.size(), 2) << "the listing's error, then the push's";
}

TEST_F(PushbranchTest, GitMissingIsSaidInTheMemoWithMinusOneAndNoPushTried)
{
    gitrun::testing::GitMissingFromPath noGit;
    gitrun::testing::StderrCapture stderrCapture;
    PushJob job({repo.filePath("README.md")});
    ASSERT_TRUE(job.waitForTheEnd());
    // Each failed start writes this line once, so a push tried after the listing would show it
    // twice.
    EXPECT_EQ(stderrCapture.text(), "CreateProcess is Error!\n") << "one start tried, not a push after it";
    EXPECT_EQ(job.form.Label1->text(), "-1");
    EXPECT_EQ(job.form.Label2->text(), "");
    const QStringList memo = memoLines(job.form.Memo1);
    ASSERT_EQ(memo.size(), 3);
    EXPECT_EQ(memo[0], "git cannot be started: No such file or directory");
    EXPECT_EQ(memo[1], "git must be installed, in a folder of the search path (PATH).");
    EXPECT_EQ(memo[2], "On Debian and Ubuntu:  sudo apt-get install git");
}

TEST_F(PushbranchTest, RejectedArgumentEndsTheProgramWithAnErrorBoxBeforeAnyPush)
{
    common::testing::RecordingPrompts prompts;
    // The window is built inside the callback, so the constructor's exception is raised within
    // runMainWindow, which turns it into the recorded error box.
    common::runMainWindow(prompts, [&]() -> std::unique_ptr<QWidget> {
        return std::make_unique<pushbranch::TForm1>(QStringList{repo.path() + "/<README>.md"});
    });
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors.first().contains("Illegal characters in path")) << prompts.errors.first().toStdString();
    EXPECT_EQ(remoteBranchCommit("main"), "");
}

} // namespace
