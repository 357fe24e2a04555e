#include "common/core/codepage.h"
#include "common/core/utf8.h"

#include <gtest/gtest.h>
#include <random>

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    QString text;
};

class DecodeUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(DecodeUtf8, GivesTheTextWithAQuestionMarkPerInvalidByte)
{
    EXPECT_EQ(common::decodeUtf8(GetParam().bytes), GetParam().text);
    EXPECT_EQ(common::CodePage("UTF-8").toUnicode(GetParam().bytes), GetParam().text) << "the code page uses it";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, DecodeUtf8,
    ::testing::Values(
        Utf8Case{"Empty", "", ""}, Utf8Case{"AsciiLongerThanOneWord", "git log -p --stat\n", "git log -p --stat\n"},
        Utf8Case{"TwoBytes", "caf\xC3\xA9", QString::fromUtf8("caf\u00e9")},
        Utf8Case{"ThreeBytes", "\xE4\xBD\x95", QString::fromUtf8("\u4f55")},
        Utf8Case{"FourBytesGiveASurrogatePair", "\xF0\x9F\x98\x80", QString::fromUtf8("\U0001F600")},
        Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", QString::fromUtf8("\U0010FFFF")},
        Utf8Case{"NoncharacterIsACharacter", "\xEF\xBF\xBE", QString(QChar(0xFFFE))},
        Utf8Case{"ByteOrderMarkIsKept",
                 "\xEF\xBB\xBF"
                 "a",
                 QString(QChar(0xFEFF)) + "a"},
        Utf8Case{"ZeroByteIsACharacter", std::string("a\0b", 3), QString("a") + QChar(0) + "b"},
        Utf8Case{"OverlongTwoBytes", "\xC0\x80x", "??x"}, Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", "???"},
        Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", "????"}, Utf8Case{"Surrogate", "\xED\xA0\x80", "???"},
        Utf8Case{"AboveTheHighestCodePoint", "\xF4\x90\x80\x80", "????"},
        Utf8Case{"FiveByteForm", "\xF8\x88\x80\x80\x80", "?????"},
        Utf8Case{"LoneContinuation",
                 "a\x80"
                 "b",
                 "a?b"},
        Utf8Case{"SequenceCutByAnotherCharacter",
                 "\xE4\xBD"
                 "a",
                 "??a"},
        Utf8Case{"SequenceCutByTheEnd", "x\xE4\xBD", "x??"}, Utf8Case{"Latin1Byte", "caf\xE9 au lait", "caf? au lait"},
        Utf8Case{"InvalidInsideAsciiRun", "abcdefg\xFFhijklmnop", "abcdefg?hijklmnop"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pieces that make valid, cut, overlong and stray sequences when strung together at random.
std::string randomBytes(std::mt19937& random)
{
    static const std::string pieces[] = {"a",
                                         "z\n",
                                         "\r\n",
                                         "\t",
                                         "\xC3\xA9",
                                         "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80",
                                         "\xF4\x8F\xBF\xBF",
                                         "\xEF\xBF\xBE",
                                         "\xEF\xBB\xBF",
                                         "\xC3",
                                         "\xE2\x82",
                                         "\xF0\x9F",
                                         "\x80",
                                         "\xBF",
                                         "\xC0\xAF",
                                         "\xC1\x81",
                                         "\xE0\x9F\x80",
                                         "\xED\xA0\x80",
                                         "\xED\x9F\xBF",
                                         "\xF0\x8F\x80\x80",
                                         "\xFE",
                                         "\xFF",
                                         "\xF8",
                                         std::string(1, '\0')};
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    std::string bytes = "x"; // a byte-order mark at the very start would be dropped by the reference's last step
    for (int n = length(random); n > 0; --n)
        bytes += pieces[pick(random)];
    return bytes;
}

// The reference: glibc's converter from UTF-8 (reached through another of its names), with
// the same "?" per invalid byte. It lets code points above U+10FFFF and five- and six-byte
// forms through, which Qt's last step then turns into U+FFFD per byte; those come out as "?"
// here, as the suite's rule says. The pieces never form a real U+FFFD.
TEST(DecodeUtf8, AgreesWithTheConversionLibraryOnRandomSequences)
{
#ifdef _WIN32
    GTEST_SKIP() << "the reference is iconv's UTF-8, which Windows lacks";
#endif
    const common::CodePage reference("ISO-10646/UTF-8/");
    std::mt19937 random(1234);
    for (int round = 0; round < 20000; ++round) {
        const std::string bytes = randomBytes(random);
        QString expected = reference.toUnicode(bytes);
        expected.replace(QChar(0xFFFD), u'?');
        ASSERT_EQ(common::decodeUtf8(bytes), expected) << QByteArray::fromStdString(bytes).toHex(' ').toStdString();
    }
}

TEST(TextDecoder, GivesWhatTheCodePageGives)
{
    for (const char* name : {"UTF-8", "CP1252", "CP932"}) {
        const common::CodePage codePage(name);
        common::TextDecoder decoder(codePage);
        for (const std::string bytes : {"plain", "caf\xC3\xA9", "\x83\x41\x83", "\xE9\x80\xFF", "", "a\x81"}) {
            EXPECT_EQ(decoder.decode(bytes), codePage.toUnicode(bytes)) << name << " " << bytes;
        }
    }
}

TEST(CodePage, Utf8EncodingWritesAQuestionMarkForALoneSurrogate)
{
    QString text = "a";
    text += QChar(0xD800);
    text += QString::fromUtf8("b\U0001F600");
    EXPECT_EQ(common::CodePage("UTF-8").fromUnicode(text), "a?b\xF0\x9F\x98\x80");
#ifndef _WIN32 // the reference is iconv's UTF-8
    EXPECT_EQ(common::CodePage("UTF-8").fromUnicode(text), common::CodePage("ISO-10646/UTF-8/").fromUnicode(text));
#endif
}

} // namespace
