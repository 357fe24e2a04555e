#include "gitterm/Unit1.h"

#include "common/output_view/output_view.h"
#include "common/testing/memo_lines.h"
#include "common/testing/recording_prompts.h"
#include "common/widgets/app_frame.h"
#include "gitrun/run_console_command.h"
#include "gitrun/testing/git_fixture.h"
#include "gitrun/testing/stderr_capture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using common::testing::memoLines;
using gitrun::testing::TemporaryRepository;

QWidget* nextTabStop(QWidget* from)
{
    QWidget* widget = from->nextInFocusChain();
    while (widget != from && !(widget->focusPolicy() & Qt::TabFocus))
        widget = widget->nextInFocusChain();
    return widget;
}

bool waitForTheRunsEnd(gitterm::TForm1& form)
{
    return QTest::qWaitFor([&] { return !form.isRunning(); }, 60000);
}

// Types the arguments into Edit1 and presses Enter, as the user does, without waiting.
void typeAndStart(gitterm::TForm1& form, const QString& arguments)
{
    form.Edit1->clear();
    QTest::keyClicks(form.Edit1, arguments);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
}

// The same, then waits until git has ended.
void typeAndRun(gitterm::TForm1& form, const QString& arguments)
{
    typeAndStart(form, arguments);
    ASSERT_TRUE(waitForTheRunsEnd(form));
}

// A repository with two commits, a subfolder and a file with Windows line ends; the process
// starts inside it.
class GittermTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo.commitFile("crlf.txt", "one\r\ntwo\r\n", "first");
        repo.commitFile("sub/a.txt", "a\n", "second");
        QDir::setCurrent(repo.path());
    }

    gitrun::testing::CurrentDirectoryGuard guard;
    TemporaryRepository repo;
};

TEST_F(GittermTest, LooksAsDesigned)
{
    gitterm::TForm1 form({});
    EXPECT_EQ(form.windowTitle(), "Vesmarel");
    EXPECT_EQ(form.size(), QSize(661, 394));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.Edit1->geometry(), QRect(24, 22, 121, 21));
    EXPECT_EQ(form.Edit1->text(), "status");
    EXPECT_EQ(form.Label2->pos(), QPoint(296, 25));
    EXPECT_EQ(form.Label2->text(), "Label2");
    EXPECT_EQ(form.Label2->size(), form.Label2->sizeHint()) << "sized to its caption";
    EXPECT_EQ(form.Label1->pos(), QPoint(24, 73));
    EXPECT_EQ(form.Memo1->geometry(), QRect(16, 107, 561, 394 - 107 - 8)) << "fits the window";
    EXPECT_EQ(form.StopButton->text(), "Stop");
    EXPECT_FALSE(form.StopButton->isEnabled()) << "nothing runs yet";
    EXPECT_EQ(memoLines(form.Memo1), QStringList()) << "the design-time line is removed";
    EXPECT_EQ(nextTabStop(&form), form.Memo1) << "Memo1 comes first in the tab order";
    EXPECT_EQ(nextTabStop(form.Memo1), form.Edit1);
}

TEST_F(GittermTest, Memo1FitsTheWindowAsItIsResized)
{
    gitterm::TForm1 form({});
    form.show();
    form.resize(900, 600);
    EXPECT_EQ(form.Memo1->geometry(), QRect(16, 107, 900 - 16 - 84, 600 - 107 - 8));
    form.resize(300, 150);
    EXPECT_EQ(form.Memo1->geometry(), QRect(16, 107, 300 - 16 - 84, 150 - 107 - 8));
}

TEST_F(GittermTest, ShowingTheWindowFocusesEdit1)
{
    gitterm::TForm1 form({});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.focusWidget(), form.Edit1);
}

struct RunCase {
    const char* name;
    QString arguments;
    QStringList memo;
    QString exitCode;
};

class GittermRunTest : public GittermTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(GittermRunTest, ShowsGitsOutputLineByLineAndItsExitCode)
{
    gitterm::TForm1 form({});
    typeAndRun(form, GetParam().arguments);
    EXPECT_EQ(memoLines(form.Memo1), GetParam().memo);
    EXPECT_EQ(form.Label2->text(), GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, GittermRunTest,
    ::testing::Values(
        RunCase{"TwoLinesEachEndedGiveAThirdEmptyLine", "log --format=%s", {"second", "first", ""}, "0"},
        RunCase{"LastLineWithoutLineFeed", "log --format=format:%s", {"second", "first"}, "0"},
        RunCase{"EmptyOutputStillShowsTheExitCode", "rev-parse --quiet --verify no-such-ref", {}, "1"},
        // The memo shows a carriage return before a line feed as part of the one line end.
        RunCase{"WindowsLineEnds", "show HEAD~1:crlf.txt", {"one", "two", ""}, "0"},
        RunCase{"QuotesGroupAnArgument", R"(log -1 "--format=%s by %an")", {"second by Test Author", ""}, "0"},
        RunCase{
            "ErrorOfGitIsOutput", "rev-parse --verify no-such-ref", {"fatal: Needed a single revision", ""}, "128"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GittermTest, EmptyArgumentsRunGitAlone)
{
    gitterm::TForm1 form({});
    typeAndRun(form, "");
    EXPECT_TRUE(form.Memo1->text().contains("usage: git")) << form.Memo1->text().toStdString();
    EXPECT_EQ(form.Label2->text(), "1");
}

TEST_F(GittermTest, EnterNeverReachesTheEdit)
{
    gitterm::TForm1 form({});
    QSignalSpy returnPressed(form.Edit1, &QLineEdit::returnPressed);
    typeAndRun(form, "log -1 --format=%s");
    QTest::keyClick(form.Edit1, Qt::Key_Enter); // the keypad's Enter runs too
    ASSERT_TRUE(waitForTheRunsEnd(form));
    EXPECT_EQ(form.Edit1->text(), "log -1 --format=%s");
    EXPECT_EQ(returnPressed.count(), 0);
    EXPECT_EQ(memoLines(form.Memo1), QStringList({"second", ""}));
}

TEST_F(GittermTest, EachRunReplacesTheOutputOfTheLastOne)
{
    gitterm::TForm1 form({});
    typeAndRun(form, "log --format=%s");
    typeAndRun(form, "log -1 --format=%s");
    EXPECT_EQ(memoLines(form.Memo1), QStringList({"second", ""}));
}

TEST_F(GittermTest, CopyGivesTheOutputAsGitWroteIt)
{
    gitterm::TForm1 form({});
    typeAndRun(form, "show HEAD~1:crlf.txt");
    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "one\r\ntwo\r\n");
}

TEST_F(GittermTest, FindSelectsTheNextMatch)
{
    gitterm::TForm1 form({});
    form.show();
    typeAndRun(form, "log --format=%s%n%an");
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_F, Qt::ControlModifier);
    QWidget* findField = QApplication::focusWidget();
    ASSERT_NE(findField, form.Memo1) << "Ctrl+F opens the find field";
    QTest::keyClicks(findField, "AUTHOR");
    QTest::keyClick(findField, Qt::Key_Return);
    EXPECT_EQ(form.Memo1->selectedText(), "Author");
    QTest::keyClick(findField, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), form.Memo1);
    QTest::keyClick(form.Memo1, Qt::Key_F3);
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Author");
    EXPECT_FALSE(form.isRunning()) << "Escape in the find field only closes it";
}

struct StartCase {
    const char* name;
    QString argument; // relative to the repository; null for none
    QString shown;    // relative to the repository
    QString prefix;   // where git runs, as git rev-parse --show-prefix tells it
};

class GittermStartTest : public GittermTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GittermStartTest, WorksInTheDirectoryPartOfTheFirstArgument)
{
    const QStringList arguments =
        GetParam().argument.isNull() ? QStringList() : QStringList{repo.filePath(GetParam().argument), "ignored"};
    gitterm::TForm1 form(arguments);
    EXPECT_EQ(form.Label1->text(), repo.path() + GetParam().shown);
    typeAndRun(form, "rev-parse --show-prefix");
    EXPECT_EQ(form.Memo1->text(), GetParam().prefix + "\n");
}

INSTANTIATE_TEST_SUITE_P(Arguments, GittermStartTest,
                         ::testing::Values(StartCase{"NoArgumentKeepsTheStartDirectory", QString(), "", ""},
                                           StartCase{"FileInASubfolder", "sub/a.txt", "/sub", "sub/"},
                                           StartCase{"DirectoryWithoutSeparatorGivesItsParent", "sub", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GittermTest, DirectoryThatCannotBeEnteredIsReportedAndNothingRuns)
{
    gitterm::TForm1 form({repo.filePath("missing/x.txt")});
    EXPECT_EQ(form.Label1->text(), repo.filePath("missing"));
    const QStringList reason = {"Cannot enter the working directory \"" + repo.filePath("missing") +
                                "\": No such file or directory"};
    EXPECT_EQ(memoLines(form.Memo1), reason);
    typeAndRun(form, "status");
    EXPECT_EQ(memoLines(form.Memo1), reason);
    EXPECT_EQ(form.Label2->text(), "Label2") << "git never ran";
}

TEST_F(GittermTest, GitMissingIsSaidInTheMemoWithMinusOne)
{
    gitterm::TForm1 form({});
    typeAndRun(form, "log -1 --format=%s");
    gitrun::testing::GitMissingFromPath noGit;
    gitrun::testing::StderrCapture stderrCapture;
    typeAndRun(form, "status");
    EXPECT_EQ(stderrCapture.text(), "CreateProcess is Error!\n");
    const QStringList memo = memoLines(form.Memo1);
    ASSERT_EQ(memo.size(), 3) << "the previous run's output is gone";
    EXPECT_EQ(memo[0], "git cannot be started: No such file or directory");
    EXPECT_EQ(memo[1], "git must be installed, in a folder of the search path (PATH).");
    EXPECT_EQ(memo[2], "On Debian and Ubuntu:  sudo apt-get install git");
    EXPECT_EQ(form.Label2->text(), "-1");
}

TEST_F(GittermTest, UpAndDownWalkTheCommandsRun)
{
    gitterm::TForm1 form({});
    typeAndRun(form, "log -1 --format=%s");
    typeAndRun(form, "status --short");
    typeAndRun(form, "status --short"); // a repeat is kept once
    form.Edit1->setText("half-typed");
    auto press = [&](Qt::Key key) {
        QTest::keyClick(form.Edit1, key);
        return form.Edit1->text();
    };
    EXPECT_EQ(press(Qt::Key_Up), "status --short");
    EXPECT_EQ(press(Qt::Key_Up), "log -1 --format=%s");
    EXPECT_EQ(press(Qt::Key_Up), "log -1 --format=%s") << "the oldest stays";
    EXPECT_EQ(press(Qt::Key_Down), "status --short");
    EXPECT_EQ(press(Qt::Key_Down), "half-typed") << "below the newest, the text being typed";
    EXPECT_EQ(press(Qt::Key_Down), "half-typed");
    EXPECT_FALSE(form.isRunning()) << "walking runs nothing";
}

TEST_F(GittermTest, RejectedArgumentEndsTheProgramWithAnErrorBox)
{
    common::testing::RecordingPrompts prompts;
    bool built = false;
    common::runMainWindow(prompts, [&]() -> std::unique_ptr<QWidget> {
        auto form = std::make_unique<gitterm::TForm1>(QStringList{"C:\\work\\a|b.txt"});
        built = true;
        return form;
    });
    EXPECT_FALSE(built);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors.first().contains("Illegal characters in path")) << prompts.errors.first().toStdString();
}

// The runner's test child stands in for git, so a run writes, waits and ends as told.
class GittermLiveTest : public GittermTest {
protected:
    gitrun::testing::FakeGitOnPath fakeGit{GITRUN_TEST_CHILD};
};

TEST_F(GittermLiveTest, OutputShowsWhileGitRunsAndTheWindowStaysUsable)
{
    gitterm::TForm1 form({});
    form.show();
    typeAndStart(form, "line:first sleep:30000 line:second");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Memo1->lineCount() > 0; }, 10000));
    EXPECT_EQ(memoLines(form.Memo1), QStringList({"first", ""}));
    EXPECT_TRUE(form.isRunning());
    EXPECT_EQ(form.Label2->text(), "") << "no exit code yet";
    EXPECT_TRUE(form.StopButton->isEnabled());

    // Keys land where they are typed; Enter starts nothing while git runs.
    QTest::keyClicks(form.Edit1, " more");
    EXPECT_TRUE(form.Edit1->text().endsWith(" more"));
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    EXPECT_EQ(memoLines(form.Memo1), QStringList({"first", ""}));

    QTest::mouseClick(form.StopButton, Qt::LeftButton);
    ASSERT_TRUE(waitForTheRunsEnd(form));
    EXPECT_EQ(form.Label2->text(), "143") << "128 + SIGTERM";
    EXPECT_EQ(memoLines(form.Memo1), QStringList({"first", ""}));
    EXPECT_FALSE(form.StopButton->isEnabled());
}

TEST_F(GittermLiveTest, EscapeStopsGitAndASecondOneKillsIt)
{
    gitterm::TForm1 form({});
    typeAndStart(form, "ignoreterm line:ready sleep:60000");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Memo1->lineCount() > 0; }, 10000));
    QTest::keyClick(form.Edit1, Qt::Key_Escape);
    QTest::qWait(200);
    EXPECT_TRUE(form.isRunning()) << "the child ignores the request to end";
    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    ASSERT_TRUE(waitForTheRunsEnd(form));
    EXPECT_EQ(form.Label2->text(), "137") << "128 + SIGKILL";
}

TEST_F(GittermLiveTest, ProgressLinesOverwriteEachOtherAndCopyGivesTheOutputAsItCame)
{
    const QString arguments = "progress:10485760 line:last exit:3";
    gitterm::TForm1 form({});
    form.show();
    typeAndRun(form, arguments);
    EXPECT_EQ(memoLines(form.Memo1), QStringList({"Counting: done", "last", ""}));
    EXPECT_EQ(form.Label2->text(), "3");

    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    int32_t exitCode = -1;
    const QString asItCame = gitrun::RunConsoleCommand(QString(GITRUN_TEST_CHILD), arguments, exitCode);
    EXPECT_GT(asItCame.size(), 10485760);
    EXPECT_TRUE(QApplication::clipboard()->text() == asItCame);
}

TEST_F(GittermLiveTest, OutputEndsAtTheFirstZeroByte)
{
    gitterm::TForm1 form({});
    typeAndRun(form, "line:one zero line:two");
    EXPECT_EQ(memoLines(form.Memo1), QStringList({"one", "a"}));
    EXPECT_EQ(form.Memo1->text(), "one\na");
}

} // namespace
