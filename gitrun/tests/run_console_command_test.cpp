#include "gitrun/run_console_command.h"

#include "gitrun/testing/stderr_capture.h"

#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The whole binary narrows and decodes with CP1252, so the text form's conversions are
// seen to happen (with UTF-8 they would pass bytes through unchanged).
const bool codePageChosen = setenv("ANSI_CODEPAGE", "CP1252", 1) == 0;

const std::string testChild = GITRUN_TEST_CHILD;

struct ChildCase {
    const char* name;
    std::string arguments;
    std::string output;
    int32_t exitCode;
};

class ByteFormTest : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ByteFormTest, ReturnsWhatTheChildWroteAndItsExitCode)
{
    int32_t exitCode = -1;
    gitrun::testing::StderrCapture stderrCapture;
    EXPECT_EQ(gitrun::RunConsoleCommand(testChild, GetParam().arguments, exitCode), GetParam().output);
    EXPECT_EQ(exitCode, GetParam().exitCode);
    EXPECT_EQ(stderrCapture.text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Children, ByteFormTest,
    ::testing::Values(ChildCase{"NothingWritten", "", "", 0}, ChildCase{"ExitCode", "exit:3", "", 3},
                      ChildCase{"HighestExitCode", "exit:255", "", 255},
                      ChildCase{"StandardErrorWhereWritten", "out:first\r\n err:second\n out:last exit:1",
                                "first\r\nsecond\nlast", 1},
                      ChildCase{"ZeroBytesKept", "zero", std::string("a\0b", 3), 0},
                      ChildCase{"KilledBySignal", "out:before signal:9", "before", 128 + 9},
                      ChildCase{"TerminatedBySignal", "signal:15", "", 128 + 15},
                      ChildCase{"QuotesGroupWords", R"(args "two words" "" plain)", "[args][two words][][plain]", 0},
                      ChildCase{"StandardInputIsEmpty", "stdin", "0", 0},
                      ChildCase{"OwnSessionWithoutTerminal", "session", "own session", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunConsoleCommand, CollectsOutputFarBeyondThePipeBuffer)
{
    constexpr size_t size = 10 * 1024 * 1024 + 123;
    int32_t exitCode = -1;
    const std::string output =
        gitrun::RunConsoleCommand(testChild, "big:" + std::to_string(size) + " exit:7", exitCode);
    ASSERT_EQ(output.size(), size);
    EXPECT_EQ(exitCode, 7);
    for (size_t i = 0; i < size; i += 4096)
        ASSERT_EQ(output[i], 'a') << "at " << i;
    EXPECT_EQ(output.back(), static_cast<char>('a' + (size - 1) % 4096 % 26));
}

TEST(RunConsoleCommand, MissingProgramIsReportedOnStandardErrorOnly)
{
    int32_t exitCode = 42;
    gitrun::testing::StderrCapture stderrCapture;
    EXPECT_EQ(gitrun::RunConsoleCommand(std::string("gitrun-no-such-program"), "status", exitCode), "");
    EXPECT_EQ(stderrCapture.text(), "CreateProcess is Error!\n");
    EXPECT_EQ(exitCode, 42);
}

TEST(RunConsoleCommand, FindsTheProgramOnThePath)
{
    const std::string savedPath = std::getenv("PATH");
    const std::string childDirectory = QFileInfo(QString::fromStdString(testChild)).path().toStdString();
    setenv("PATH", (childDirectory + ":" + savedPath).c_str(), 1);
    int32_t exitCode = -1;
    const std::string output = gitrun::RunConsoleCommand(std::string("gitrun_test_child"), "out:found", exitCode);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(output, "found");
    EXPECT_EQ(exitCode, 0);
}

TEST(RunConsoleCommand, ExtraEnvironmentEntriesReplaceInheritedOnes)
{
    setenv("GITRUN_TEST_VALUE", "inherited", 1);
    int32_t exitCode = -1;
    EXPECT_EQ(gitrun::RunConsoleCommand(testChild, "env:GITRUN_TEST_VALUE", exitCode), "inherited");
    EXPECT_EQ(gitrun::RunConsoleCommand(testChild, "env:GITRUN_TEST_VALUE env:GITRUN_TEST_OTHER", exitCode,
                                        {"GITRUN_TEST_VALUE=given", "GITRUN_TEST_OTHER=x=y"}),
              "givenx=y");
    unsetenv("GITRUN_TEST_VALUE");
}

TEST(RunConsoleCommand, LeftOutVariablesAreNotInheritedButGivenOnesArrive)
{
    setenv("GITRUN_DROP_ONE", "inherited", 1);
    setenv("GITRUN_KEEP", "inherited", 1);
    int32_t exitCode = -1;
    const gitrun::LeftOut dropped = [](std::string_view name) { return name.starts_with("GITRUN_DROP_"); };
    EXPECT_EQ(gitrun::RunConsoleCommand(testChild,
                                        "env:GITRUN_DROP_ONE out:, env:GITRUN_DROP_TWO out:, env:GITRUN_KEEP", exitCode,
                                        {"GITRUN_DROP_TWO=given"}, nullptr, dropped),
              "<unset>,given,inherited");
    unsetenv("GITRUN_DROP_ONE");
    unsetenv("GITRUN_KEEP");
}

TEST(RunConsoleCommand, TextFormConvertsWithTheAnsiCodePage)
{
    ASSERT_TRUE(codePageChosen);
    int32_t exitCode = -1;
    // "é" travels as the one CP1252 byte 0xE9 and comes back as "é"; "ж" has no CP1252 byte.
    EXPECT_EQ(gitrun::RunConsoleCommand(QString::fromStdString(testChild), QString::fromUtf8("args café ж"), exitCode),
              QString::fromUtf8("[args][café][?]"));
    // The UTF-8 bytes of "é" read as two CP1252 characters, whatever the child meant.
    EXPECT_EQ(gitrun::RunConsoleCommand(QString::fromStdString(testChild), "hex:C3A9", exitCode),
              QString::fromUtf8("Ã©"));
}

TEST(RunConsoleCommand, TextFormEndsAtTheFirstZeroByte)
{
    int32_t exitCode = -1;
    EXPECT_EQ(gitrun::RunConsoleCommand(QString::fromStdString(testChild), "zero exit:2", exitCode), "a");
    EXPECT_EQ(exitCode, 2);
}

TEST(RunConsoleCommand, TextFormReportsAMissingProgramAsEmptyText)
{
    int32_t exitCode = 42;
    gitrun::testing::StderrCapture stderrCapture;
    EXPECT_EQ(gitrun::RunConsoleCommand(QString("gitrun-no-such-program"), QString(), exitCode), QString());
    EXPECT_EQ(stderrCapture.text(), "CreateProcess is Error!\n");
    EXPECT_EQ(exitCode, 42);
}

TEST(RunConsoleCommandWithGit, EmptyArgumentTextRunsGitAlone)
{
    int32_t exitCode = -1;
    const std::string output = gitrun::RunConsoleCommand(std::string("git"), "", exitCode);
    EXPECT_NE(output.find("usage: git"), std::string::npos) << output;
    EXPECT_EQ(exitCode, 1);
}

TEST(RunConsoleCommandWithGit, GitsErrorsAreOutputWithItsExitCode)
{
    int32_t exitCode = -1;
    const std::string output = gitrun::RunConsoleCommand(std::string("git"), "--no-such-option", exitCode);
    EXPECT_NE(output.find("unknown option: --no-such-option"), std::string::npos) << output;
    EXPECT_EQ(exitCode, 129);
}

TEST(RunConsoleCommandWithGit, QuotedArgumentReachesGitAsOneWord)
{
    int32_t exitCode = -1;
    EXPECT_EQ(
        gitrun::RunConsoleCommand(std::string("git"), R"(-c "user.name=Ada  Lovelace" config user.name)", exitCode),
        "Ada  Lovelace\n");
    EXPECT_EQ(exitCode, 0);
}

} // namespace
