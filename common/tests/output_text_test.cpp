#include "common/output_view/output_text.h"

#include <gtest/gtest.h>

namespace {

using common::FinalLineFeed;
using common::ZeroByte;
using Lines = std::vector<std::string>;

// A piece of output, or this mark for OutputText::endLine.
const std::string endLine = "<endLine>";

struct TextCase {
    const char* name;
    ZeroByte zeroByte;
    FinalLineFeed finalLineFeed;
    std::vector<std::string> pieces;
    Lines lines;
};

Lines linesOf(const common::OutputText& text)
{
    Lines lines;
    std::string scratch;
    for (int64_t index = 0; index < text.lineCount(); ++index)
        lines.emplace_back(text.line(index, scratch));
    return lines;
}

class OutputTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(OutputTextTest, SplitsTheBytesIntoLines)
{
    common::OutputText text(GetParam().zeroByte, GetParam().finalLineFeed);
    for (const std::string& piece : GetParam().pieces) {
        if (piece == endLine)
            text.endLine();
        else
            text.append(piece);
    }
    EXPECT_EQ(linesOf(text), GetParam().lines);
}

std::string zeroIn(std::string text)
{
    std::replace(text.begin(), text.end(), '0', '\0');
    return text;
}

constexpr auto kept = ZeroByte::Kept;
constexpr auto endsLine = ZeroByte::EndsLine;
constexpr auto endsText = ZeroByte::EndsText;
constexpr auto segments = FinalLineFeed::StartsALine;
constexpr auto lines = FinalLineFeed::EndsLastLine;

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputTextTest,
    ::testing::Values(TextCase{"NothingGivesNoLine", kept, segments, {}, {}},
                      TextCase{"EmptyPiecesGiveNoLine", kept, segments, {"", ""}, {}},
                      TextCase{"FinalLineFeedStartsALine", kept, segments, {"a\nb\n"}, {"a", "b", ""}},
                      TextCase{"FinalLineFeedEndsTheLastLine", kept, lines, {"a\nb\n"}, {"a", "b"}},
                      TextCase{"TwoFinalLineFeedsGiveOneEmptyLine", kept, lines, {"a\n\n"}, {"a", ""}},
                      TextCase{"LastLineWithoutLineFeed", kept, lines, {"a\nb"}, {"a", "b"}},
                      TextCase{"LineFeedAloneIsOneEmptyLine", kept, lines, {"\n"}, {""}},
                      TextCase{"PiecesJoinWhereTheyMeet", kept, segments, {"ab", "c\nd", "", "e"}, {"abc", "de"}},
                      TextCase{"CarriageReturnsStay", kept, lines, {"a\r\nb\rc\r"}, {"a\r", "b\rc\r"}},
                      TextCase{"ZeroKept", kept, lines, {zeroIn("a0b\n")}, {zeroIn("a0b")}},
                      TextCase{"ZeroEndsTheText", endsText, segments, {zeroIn("a\nb0c\nd")}, {"a", "b"}},
                      TextCase{"ZeroInALaterPieceEndsTheText", endsText, segments, {"a", zeroIn("b0c"), "d\n"}, {"ab"}},
                      TextCase{"ZeroEndsItsLine", endsLine, lines, {zeroIn("a0b\nc\n0\nd0")}, {"a", "c", "", "d"}},
                      TextCase{
                          "DroppedRestOfLineSpansPieces", endsLine, lines, {zeroIn("a0b"), "cc", "c\nd"}, {"a", "d"}},
                      TextCase{"EndLineStartsTheNextLine", kept, lines, {"a", endLine, "b"}, {"a", "b"}},
                      TextCase{"EndLineAfterALineFeedAddsNothing", kept, lines, {"a\n", endLine, "b"}, {"a", "b"}},
                      TextCase{"EndLineOnNothingAddsNothing", kept, lines, {endLine, "b"}, {"b"}},
                      TextCase{"EndLineEndsADroppedRest", endsLine, lines, {zeroIn("a0b"), endLine, "c"}, {"a", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that cross the boundary between two of the fixed blocks, or start right on it.
TEST(OutputText, LinesAcrossBlocksComeWhole)
{
    constexpr size_t block = common::OutputText::blockSize;
    const std::string first(block - 3, 'a');
    const std::string crossing = "bbbbbbbb";
    const std::string onTheBoundary(2 * block - first.size() - crossing.size() - 3, 'c');
    common::OutputText text(ZeroByte::Kept, FinalLineFeed::StartsALine);
    const std::string all = first + "\n" + crossing + "\n" + onTheBoundary + "\n";
    for (size_t at = 0; at < all.size(); at += 4093)
        text.append(std::string_view(all).substr(at, 4093));
    EXPECT_EQ(text.size(), static_cast<int64_t>(2 * block));
    EXPECT_EQ(linesOf(text), Lines({first, crossing, onTheBoundary, ""}));
    text.append("d");
    EXPECT_EQ(linesOf(text).back(), "d");
    text.clear();
    EXPECT_EQ(text.lineCount(), 0);
    EXPECT_EQ(text.size(), 0);
}

} // namespace
