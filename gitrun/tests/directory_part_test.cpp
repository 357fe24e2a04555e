#include "gitrun/directory_part.h"

#include <gtest/gtest.h>

namespace {

struct DirectoryCase {
    const char* name;
    QString path;
    QString directory;
};

class DirectoryPartTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryPartTest, GivesTheDirectoryThatHoldsThePath)
{
    EXPECT_EQ(gitrun::directoryPart(GetParam().path), GetParam().directory);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DirectoryPartTest,
    ::testing::Values(DirectoryCase{"FileUnderDrive", R"(C:\work\repo\README.md)", R"(C:\work\repo)"},
                      DirectoryCase{"TrailingSeparator", R"(C:\work\repo\)", R"(C:\work\repo)"},
                      DirectoryCase{"DirectoryWithoutSeparatorGivesParent", R"(C:\work\repo)", R"(C:\work)"},
                      DirectoryCase{"FileInDriveRoot", R"(C:\README.md)", R"(C:\)"},
                      DirectoryCase{"DriveRootAlone", R"(C:\)", ""},
                      DirectoryCase{"FileInRootOfCurrentDrive", R"(\README.md)", R"(\)"},
                      DirectoryCase{"RelativeWithSlashes", "work/repo/README.md", "work/repo"},
                      DirectoryCase{"BareName", "README.md", ""}, DirectoryCase{"DriveRelative", "C:README.md", "C:"},
                      DirectoryCase{"UncBelowShare", R"(\\server\share\repo\README.md)", R"(\\server\share\repo)"},
                      DirectoryCase{"UncInShare", R"(\\server\share\README.md)", R"(\\server\share)"},
                      DirectoryCase{"UncShareAlone", R"(\\server\share)", ""},
                      DirectoryCase{"PosixAbsolute", "/home/me/repo/README.md", "/home/me/repo"},
                      DirectoryCase{"PosixFileInRoot", "/README.md", "/"}, DirectoryCase{"PosixRootAlone", "/", ""},
                      DirectoryCase{"DoubledSeparatorBeforeName", "/home/me//README.md", "/home/me"},
                      DirectoryCase{"MixedSeparators", R"(C:/work\repo/README.md)", R"(C:/work\repo)"},
                      DirectoryCase{"BlanksAroundTrimmed", "  /home/me/repo/README.md  ", "/home/me/repo"},
                      DirectoryCase{"BlanksInsideKept", "/home/my repo/a b.txt", "/home/my repo"},
                      DirectoryCase{"NonAsciiName", QString::fromUtf8("/home/Jürgen/ß.txt"),
                                    QString::fromUtf8("/home/Jürgen")}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectedCase {
    const char* name;
    QString path;
};

class DirectoryPartRejectsTest : public ::testing::TestWithParam<RejectedCase> {};

TEST_P(DirectoryPartRejectsTest, ThrowsPathErrorWithAMessage)
{
    try {
        gitrun::directoryPart(GetParam().path);
        FAIL() << "no PathError";
    } catch (const gitrun::PathError& error) {
        EXPECT_FALSE(std::string(error.what()).empty());
        EXPECT_EQ(std::string(error.what()).find('\t'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryPartRejectsTest,
                         ::testing::Values(RejectedCase{"Empty", ""}, RejectedCase{"Blank", "   "},
                                           RejectedCase{"Tab", "/home/me/a\tb.txt"},
                                           RejectedCase{"LineFeed", "/home/me/a\nb.txt"},
                                           RejectedCase{"ZeroCharacter", QString(QChar(0)) + "a"},
                                           RejectedCase{"DoubleQuote", R"(C:\work\"repo"\a.txt)"},
                                           RejectedCase{"LessThan", "/home/<me>/a.txt"},
                                           RejectedCase{"GreaterThan", "/home/me>/a.txt"},
                                           RejectedCase{"Bar", "/home/me|x/a.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
