#include "gitrun/working_directory.h"

#include "gitrun/directory_part.h"
#include "gitrun/testing/git_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// This binary runs with ANSI_CODEPAGE=CP1252 (see run_console_command_test.cpp).
struct WorkingDirectoryCase {
    const char* name;
    QString argument; // "@" stands for the temporary folder
    QString shown;
    QString entered; // the current directory afterwards; "@" again
    QString reason;  // the end of the failure text; empty when the directory was entered
};

class EnterWorkingDirectoryTest : public ::testing::TestWithParam<WorkingDirectoryCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath("repo/sub"));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QString::fromUtf8("café")));
        QFile file(folder.filePath("plain-file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDir::setCurrent(folder.path());
    }
    QString resolve(const QString& text) const { return QString(text).replace("@", folder.path()); }

    gitrun::testing::CurrentDirectoryGuard guard;
    QTemporaryDir folder;
};

TEST_P(EnterWorkingDirectoryTest, ShowsTheDirectoryAndEntersItOrSaysWhyNot)
{
    const QStringList arguments =
        GetParam().argument.isNull() ? QStringList() : QStringList{resolve(GetParam().argument)};
    const gitrun::WorkingDirectory directory = gitrun::enterWorkingDirectory(arguments);
    EXPECT_EQ(directory.shown, resolve(GetParam().shown));
    EXPECT_EQ(QDir::currentPath(), resolve(GetParam().entered));
    if (GetParam().reason.isEmpty()) {
        EXPECT_EQ(directory.failure, "");
    } else {
        EXPECT_EQ(directory.failure,
                  "Cannot enter the working directory \"" + directory.shown + "\": " + GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, EnterWorkingDirectoryTest,
    ::testing::Values(WorkingDirectoryCase{"NoArgumentKeepsTheCurrentDirectory", QString(), "@", "@"},
                      WorkingDirectoryCase{"FileGivesItsDirectory", "@/repo/README.md", "@/repo", "@/repo"},
                      WorkingDirectoryCase{"DirectoryWithoutSeparatorGivesItsParent", "@/repo/sub", "@/repo", "@/repo"},
                      WorkingDirectoryCase{"TrailingSeparator", "@/repo/sub/", "@/repo/sub", "@/repo/sub"},
                      WorkingDirectoryCase{"RelativePath", "repo/sub/x.txt", "repo/sub", "@/repo/sub"},
                      WorkingDirectoryCase{"MissingDirectoryIsShownAndRefused", "@/missing/x.txt", "@/missing", "@",
                                           "No such file or directory"},
                      WorkingDirectoryCase{"FileInPlaceOfADirectoryIsRefused", "@/plain-file/x.txt", "@/plain-file",
                                           "@", "Not a directory"},
                      WorkingDirectoryCase{"BareNameShowsNothingAndStays", "README.md", "", "@"},
                      WorkingDirectoryCase{"CharacterInTheCodePageSurvives", QString::fromUtf8("@/café/x.txt"),
                                           QString::fromUtf8("@/café"), QString::fromUtf8("@/café")},
                      WorkingDirectoryCase{"CharacterOutsideTheCodePageBecomesQuestionMark",
                                           QString::fromUtf8("@/жж/x.txt"), "@/??", "@", "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnterWorkingDirectory, RejectedArgumentThrowsAndStays)
{
    gitrun::testing::CurrentDirectoryGuard guard;
    const QString before = QDir::currentPath();
    EXPECT_THROW(gitrun::enterWorkingDirectory({"a|b/c.txt"}), gitrun::PathError);
    EXPECT_THROW(gitrun::enterWorkingDirectory({"  "}), gitrun::PathError);
    EXPECT_EQ(QDir::currentPath(), before);
}

} // namespace
