#include "gitterm/Unit1.h"

#include "common/app_frame.h"
#include "common/testing/recording_prompts.h"
#include "gitrun/testing/git_fixture.h"
#include "gitrun/testing/memo_lines.h"
#include "gitrun/testing/stderr_capture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using gitrun::testing::memoLines;
using gitrun::testing::TemporaryRepository;

QWidget* nextTabStop(QWidget* from)
{
    QWidget* widget = from->nextInFocusChain();
    while (widget != from && !(widget->focusPolicy() & Qt::TabFocus))
        widget = widget->nextInFocusChain();
    return widget;
}

// Types the arguments into Edit1 and presses Enter, as the user does.
void typeAndRun(gitterm::TForm1& form, const QString& arguments)
{
    form.Edit1->clear();
    QTest::keyClicks(form.Edit1, arguments);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
}

// A repository with two commits, a subfolder and a file with Windows line ends; the process
// starts inside it.
class GittermTest : public ::testing::Test
{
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
    EXPECT_EQ(form.Memo1->geometry(), QRect(16, 107, 561, 313));
    EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_FALSE(form.Memo1->isReadOnly());
    EXPECT_EQ(memoLines(form.Memo1), QStringList()) << "the design-time line is removed";
    EXPECT_EQ(nextTabStop(&form), form.Memo1) << "Memo1 comes first in the tab order";
    EXPECT_EQ(nextTabStop(form.Memo1), form.Edit1);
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

class GittermRunTest : public GittermTest, public ::testing::WithParamInterface<RunCase>
{
};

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
    EXPECT_TRUE(form.Memo1->toPlainText().contains("usage: git")) << form.Memo1->toPlainText().toStdString();
    EXPECT_EQ(form.Label2->text(), "1");
}

TEST_F(GittermTest, EnterNeverReachesTheEdit)
{
    gitterm::TForm1 form({});
    QSignalSpy returnPressed(form.Edit1, &QLineEdit::returnPressed);
    typeAndRun(form, "log -1 --format=%s");
    QTest::keyClick(form.Edit1, Qt::Key_Enter); // the keypad's Enter runs too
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

struct StartCase {
    const char* name;
    QString argument; // relative to the repository; null for none
    QString shown;    // relative to the repository
    QString prefix;   // where git runs, as git rev-parse --show-prefix tells it
};

class GittermStartTest : public GittermTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(GittermStartTest, WorksInTheDirectoryPartOfTheFirstArgument)
{
    const QStringList arguments =
        GetParam().argument.isNull() ? QStringList() : QStringList{repo.filePath(GetParam().argument), "ignored"};
    gitterm::TForm1 form(arguments);
    EXPECT_EQ(form.Label1->text(), repo.path() + GetParam().shown);
    typeAndRun(form, "rev-parse --show-prefix");
    EXPECT_EQ(form.Memo1->toPlainText(), GetParam().prefix + "\n");
}

INSTANTIATE_TEST_SUITE_P(Arguments, GittermStartTest,
                         ::testing::Values(StartCase{"NoArgumentKeepsTheStartDirectory", QString(), "", ""},
                                           StartCase{"FileInASubfolder", "sub/a.txt", "/sub", "sub/"},
                                           StartCase{"DirectoryWithoutSeparatorGivesItsParent", "sub", "", ""},
                                           StartCase{"MissingDirectoryIsShownAndIgnored", "missing/x.txt", "/missing",
                                                     ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GittermTest, RunnerFailureLeavesTheMemoEmptyAndShowsMinusOne)
{
    gitterm::TForm1 form({});
    gitrun::testing::GitMissingFromPath noGit;
    gitrun::testing::StderrCapture stderrCapture;
    typeAndRun(form, "status");
    EXPECT_EQ(stderrCapture.text(), "CreateProcess is Error!\n");
    EXPECT_EQ(memoLines(form.Memo1), QStringList());
    EXPECT_EQ(form.Label2->text(), "-1");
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

} // namespace
