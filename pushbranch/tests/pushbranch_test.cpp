#include "pushbranch/Unit1.h"

#include "common/app_frame.h"
#include "common/testing/recording_prompts.h"
#include "gitrun/testing/git_fixture.h"
#include "gitrun/testing/memo_lines.h"
#include "gitrun/testing/stderr_capture.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using gitrun::testing::memoLines;
using gitrun::testing::TemporaryRepository;

struct LinesCase {
    const char* name;
    std::string output;
    QStringList lines;
};

class OutputLinesTest : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(OutputLinesTest, SplitsAtLineFeeds)
{
    EXPECT_EQ(pushbranch::outputLines(GetParam().output), GetParam().lines);
}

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

class BranchTextTest : public ::testing::TestWithParam<BranchCase>
{
};

TEST_P(BranchTextTest, DropsTheFirstCharacterOfTheLastLine)
{
    EXPECT_EQ(pushbranch::branchText(GetParam().listing), GetParam().branch);
}

INSTANTIATE_TEST_SUITE_P(Listings, BranchTextTest,
                         ::testing::Values(BranchCase{"NoLine", {}, ""},
                                           BranchCase{"EmptyLastLine", {"* main", ""}, ""},
                                           BranchCase{"OneCharacter", {"x"}, ""},
                                           BranchCase{"CurrentBranch", {"* main"}, " main"},
                                           BranchCase{"OtherBranchLast", {"* main", "  zeta"}, " zeta"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A repository with one commit on main and a bare repository as its origin; the process
// starts outside it, as when the tool is started with the path of a file in the repository.
class PushbranchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        repo.commitFile("README.md", "readme\n", "first");
        repo.addBareOrigin();
        QDir::setCurrent(QDir::tempPath());
    }

    QString remoteBranchCommit(const QString& branch) const
    {
        return gitrun::testing::git(repo.originPath(), {"rev-parse", "--verify", "-q", branch}).output.trimmed();
    }

    gitrun::testing::CurrentDirectoryGuard guard;
    TemporaryRepository repo;
};

TEST_F(PushbranchTest, LooksAsDesigned)
{
    pushbranch::TForm1 form({repo.filePath("README.md")});
    EXPECT_EQ(form.windowTitle(), "Form1");
    EXPECT_EQ(form.size(), QSize(408, 168));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.Label2->pos(), QPoint(24, 8));
    EXPECT_EQ(form.Label1->pos(), QPoint(176, 8));
    EXPECT_EQ(form.Memo1->geometry(), QRect(16, 32, 321, 138));
    EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

struct PushCase {
    const char* name;
    QStringList otherBranches;
    QStringList listing;
    QString branch;
};

class PushbranchPushTest : public PushbranchTest, public ::testing::WithParamInterface<PushCase>
{
};

TEST_P(PushbranchPushTest, PushesTheBranchOfTheListingsLastLine)
{
    for (const QString& other : GetParam().otherBranches)
        ASSERT_EQ(repo.git({"branch", other}).exitCode, 0);

    pushbranch::TForm1 form({repo.filePath("README.md"), "ignored"});

    const QString pushed = GetParam().branch.trimmed();
    EXPECT_EQ(form.Label2->text(), GetParam().branch);
    EXPECT_EQ(form.Label1->text(), "0") << form.Memo1->toPlainText().toStdString();
    const QStringList memo = memoLines(form.Memo1);
    EXPECT_EQ(memo.mid(0, GetParam().listing.size()), GetParam().listing);
    EXPECT_TRUE(memo.join('\n').contains(pushed + " -> " + pushed)) << "git's push report follows the listing";
    EXPECT_FALSE(memo.last().isEmpty()) << "a final line feed adds no empty line";
    EXPECT_EQ(remoteBranchCommit(pushed), repo.git({"rev-parse", "main"}).output.trimmed());
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", pushed + "@{upstream}"}).output, "origin/" + pushed + "\n");
    for (const QString& other : GetParam().otherBranches) {
        if (other != pushed) {
            EXPECT_EQ(remoteBranchCommit(other), "") << other.toStdString() << " was not pushed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Branches, PushbranchPushTest,
                         ::testing::Values(PushCase{"OnlyMainCheckedOut", {}, {"* main"}, " main"},
                                           PushCase{"LastLineWinsOverTheCheckedOutBranch",
                                                    {"alpha", "zeta"},
                                                    {"  alpha", "* main", "  zeta"},
                                                    " zeta"},
                                           PushCase{"CheckedOutBranchLast", {"alpha"}, {"  alpha", "* main"}, " main"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushbranchTest, EmptyListingPushesWithAnEmptyBranchText)
{
    TemporaryRepository fresh; // no commit, so git lists no branch
    fresh.addBareOrigin();
    pushbranch::TForm1 form({fresh.filePath("README.md")});
    EXPECT_EQ(form.Label2->text(), "");
    EXPECT_NE(form.Label1->text(), "0");
    EXPECT_FALSE(form.Memo1->toPlainText().isEmpty()) << "git's own answer to the push";
}

TEST_F(PushbranchTest, OutsideARepositoryGitsErrorsAreShown)
{
    QTemporaryDir outside;
    qputenv("GIT_CEILING_DIRECTORIES", QDir::tempPath().toUtf8());
    pushbranch::TForm1 form({outside.filePath("file.txt")});
    qunsetenv("GIT_CEILING_DIRECTORIES");
    const QStringList memo = memoLines(form.Memo1);
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_TRUE(memo.first().startsWith("fatal: not a git repository")) << memo.first().toStdString();
    EXPECT_EQ(form.Label2->text(), memo.first().mid(1)) << "the listing's last line is git's error";
    EXPECT_EQ(form.Label1->text(), "128");
    EXPECT_EQ(memo.size(), 2) << "the listing's error, then the push's";
}

TEST_F(PushbranchTest, RunnerFailureShowsMinusOneAndNoOutput)
{
    gitrun::testing::GitMissingFromPath noGit;
    gitrun::testing::StderrCapture stderrCapture;
    pushbranch::TForm1 form({repo.filePath("README.md")});
    EXPECT_EQ(stderrCapture.text(), "CreateProcess is Error!\nCreateProcess is Error!\n");
    EXPECT_EQ(form.Label1->text(), "-1");
    EXPECT_EQ(form.Label2->text(), "");
    EXPECT_EQ(memoLines(form.Memo1), QStringList());
}

TEST_F(PushbranchTest, RejectedArgumentEndsTheProgramWithAnErrorBoxBeforeAnyPush)
{
    common::testing::RecordingPrompts prompts;
    common::runMainWindow(prompts, [&]() -> std::unique_ptr<QWidget> {
        return std::make_unique<pushbranch::TForm1>(QStringList{repo.path() + "/<README>.md"});
    });
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors.first().contains("Illegal characters in path")) << prompts.errors.first().toStdString();
    EXPECT_EQ(remoteBranchCommit("main"), "");
}

} // namespace
