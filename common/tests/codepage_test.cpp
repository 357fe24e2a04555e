#include "common/core/codepage.h"

#include <gtest/gtest.h>

namespace {

struct CodePageCase {
    const char* name;
    const char* codePage;
    QString text;
    std::string bytes;
};

class CodePageRoundTrip : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageRoundTrip, EncodesAndDecodes)
{
    const auto& c = GetParam();
    const common::CodePage page(c.codePage);
    EXPECT_EQ(page.fromUnicode(c.text), c.bytes);
    EXPECT_EQ(page.toUnicode(c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePageRoundTrip,
                         ::testing::Values(CodePageCase{"ascii_utf8", "UTF-8", "abc", "abc"},
                                           CodePageCase{"empty", "CP1252", "", ""},
                                           CodePageCase{"euro_cp1252", "CP1252", QString::fromUtf8("\u20ac1"),
                                                        "\x80"
                                                        "1"},
                                           CodePageCase{"umlaut_cp1252", "CP1252", QString::fromUtf8("\u00e4"), "\xe4"},
                                           CodePageCase{"kana_cp932", "CP932", QString::fromUtf8("\u30a2"), "\x83\x41"},
                                           CodePageCase{"japanese_utf8", "UTF-8", QString::fromUtf8("\u4f55\u304b"),
                                                        "\xe4\xbd\x95\xe3\x81\x8b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarks)
{
    const common::CodePage cp1252("CP1252");
    EXPECT_EQ(cp1252.fromUnicode(QString::fromUtf8("a\u4f55b\U0001F600c")), "a?b?c");
}

TEST(CodePage, UndecodableBytesBecomeQuestionMarks)
{
    EXPECT_EQ(common::CodePage("UTF-8").toUnicode("a\xff\xfe"
                                                  "b"),
              "a??b");
    // A multi-byte sequence cut short at the end of the input.
    EXPECT_EQ(common::CodePage("CP932").toUnicode("x\x83"), "x?");
}

TEST(CodePage, LargeInputIsConvertedWhole)
{
    const std::string bytes(3'000'000, 'z');
    EXPECT_EQ(common::CodePage("CP1252").toUnicode(bytes).size(), 3'000'000);
}

TEST(CodePage, UnknownNameIsRefused)
{
    EXPECT_THROW(common::CodePage("NO-SUCH-PAGE"), std::runtime_error);
}

} // namespace
