#include "gitrun/command_line.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

struct SplitCase {
    const char* name;
    std::string commandLine;
    Words words;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheWords)
{
    EXPECT_EQ(gitrun::splitCommandLine(GetParam().commandLine), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, SplitCommandLineTest,
    ::testing::Values(SplitCase{"TrailingBlankOfEmptyArguments", "git ", Words{"git"}},
                      SplitCase{"BlanksSeparate", "git log  --oneline\t-3", Words{"git", "log", "--oneline", "-3"}},
                      SplitCase{"QuotesGroup", R"(git commit -m "two words")",
                                Words{"git", "commit", "-m", "two words"}},
                      SplitCase{"QuotesInsideAWord", R"(git --format="%h %s")", Words{"git", "--format=%h %s"}},
                      SplitCase{"EmptyQuotesGiveAnEmptyWord", R"(git commit -m "")", Words{"git", "commit", "-m", ""}},
                      SplitCase{"UnclosedQuoteRunsToTheEnd", R"(git log "a b)", Words{"git", "log", "a b"}},
                      SplitCase{"NothingButBlanks", "   ", Words{}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
