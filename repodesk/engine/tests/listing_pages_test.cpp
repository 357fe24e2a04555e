// The engine's reading of a listing without a window: the table's name order, the
// services' next-page links and the pages as they arrive.
#include "repodesk/engine/listing/listing_pages.h"
#include "repodesk/engine/listing/table_order.h"
#include "repodesk/engine/services/paging.h"

#include <gtest/gtest.h>

namespace repodesk {
namespace {

struct NameOrder {
    const char* test;
    QString first;
    QString second;
    int sign;
};

class NameOrderTest : public ::testing::TestWithParam<NameOrder> {};

TEST_P(NameOrderTest, ComparesAtoZWithoutCaseAndTheRestByCodeValue)
{
    const NameOrder& order = GetParam();
    const auto sign = [](int result) { return (result > 0) - (result < 0); };
    EXPECT_EQ(sign(ListView1Compare(order.first, order.second)), order.sign);
    // The table orders by the names' kept starts first: the same answer, either way round,
    // where they tell it; past them the names decide.
    const NameKey first(order.first), second(order.second);
    const auto keyed = [&](const NameKey& a, const QString& nameA, const NameKey& b, const QString& nameB) {
        return sign(compareKeys(a, b).value_or(ListView1Compare(nameA, nameB)));
    };
    EXPECT_EQ(keyed(first, order.first, second, order.second), order.sign);
    EXPECT_EQ(keyed(second, order.second, first, order.first), -order.sign);
    const bool pastTheKeys = std::min(order.first.size(), order.second.size()) > NameKey::kept &&
                             ListView1Compare(order.first.left(NameKey::kept), order.second.left(NameKey::kept)) == 0;
    EXPECT_EQ(compareKeys(first, second).has_value(), !pastTheKeys);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameOrderTest,
    ::testing::Values(
        NameOrder{"SameLettersOtherCase", "Alpha", "aLPHA", 0}, NameOrder{"LetterBeforeLetter", "alpha", "Beta", -1},
        NameOrder{"PrefixFirst", "alpha", "alpha2", -1},
        // a-z count as A-Z, so "_" (between Z and a) sorts after every letter.
        NameOrder{"UnderscoreAfterLetters", "a_b", "aZb", 1}, NameOrder{"DigitBeforeLetter", "9", "a", -1},
        NameOrder{"AccentedLettersKeepTheirCase", u"\u00e9"_qs, u"\u00c9"_qs, 1}, NameOrder{"Equal", "x-1", "x-1", 0},
        // Past the twelve characters a key holds.
        NameOrder{"DifferAfterTheKeptStart", "repository-name-a", "Repository-Name-B", -1},
        NameOrder{"KeptStartThenLonger", "abcdefghijkl", "abcdefghijklm", -1},
        NameOrder{"LongEqualOtherCase", "a-long-repository", "A-LONG-REPOSITORY", 0},
        NameOrder{"DifferWithinTheKeptStart", "abcdefghijkZzz", "abcdefghijk_aa", -1},
        NameOrder{"EmptyFirst", "", "a", -1}),
    [](const ::testing::TestParamInfo<NameOrder>& info) { return std::string(info.param.test); });

struct LinkCase {
    const char* test;
    QByteArray header;
    QString next;
};

class NextLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(NextLinkTest, FindsTheNextEntry)
{
    EXPECT_EQ(nextLink(GetParam().header, "https://h:8443/api/user/repos?page=1"), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, NextLinkTest,
    ::testing::Values(
        LinkCase{"NextThenLast",
                 R"(<https://h:8443/api/user/repos?page=2>; rel="next", <https://h:8443/x?page=9>; rel="last")",
                 "https://h:8443/api/user/repos?page=2"},
        LinkCase{"LastThenNext", R"(<https://h:8443/a?page=9>; rel="last", <https://h:8443/a?page=3>; rel="next")",
                 "https://h:8443/a?page=3"},
        LinkCase{"UnquotedAmongSeveral", "</a?page=2>; rel=\"prev next\"", "https://h:8443/a?page=2"},
        LinkCase{"RelativeAddress", "</api/user/repos?page=2>; rel=next", "https://h:8443/api/user/repos?page=2"},
        LinkCase{"OnlyPrevious", R"(<https://h:8443/a?page=1>; rel="prev")", ""},
        LinkCase{"NextPageIsNotNext", R"(<https://h:8443/a?page=1>; rel="nextpage")", ""}, LinkCase{"Absent", "", ""},
        // Blanks and control characters from the answer stay encoded, as the address is sent.
        LinkCase{"BlanksAndControlsEncoded", "</a b\t?page=2\x05>; rel=\"next\"", "https://h:8443/a%20b%09?page=2%05"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.test); });

TEST(ListingPages, EachPageIsHandedOverWithItsRepositories)
{
    ListingPages pages;
    EXPECT_TRUE(pages.add(R"([{"name":"a]["}])"));
    EXPECT_EQ(pages.pageRepositories(), 1);
    EXPECT_EQ(pages.takePage().dump(), R"([{"name":"a]["}])");
    EXPECT_TRUE(pages.add(R"([{"name":"b"},{"name":"c"}])"));
    EXPECT_EQ(pages.pageRepositories(), 2);
    EXPECT_EQ(pages.takePage().dump(), R"([{"name":"b"},{"name":"c"}])");
    EXPECT_FALSE(pages.add("[]"));
}

TEST(ListingPages, BitbucketPagesKeepTheirValuesAndNameTheNextPage)
{
    const QByteArray first = R"({"values":[{"scm":"git"}],"next":"https://h/ws/?page=2"})";
    ListingPages pages;
    EXPECT_TRUE(pages.add(first));
    EXPECT_EQ(nextMember(first), "https://h/ws/?page=2");
    const QByteArray last = R"({"values":[{"scm":"hg"}]})";
    EXPECT_TRUE(pages.add(last));
    EXPECT_EQ(nextMember(last), "");
    EXPECT_EQ(pages.takePage()["values"][0]["scm"], "hg");
    EXPECT_EQ(nextMember(R"({"values":[{"next":"https://h/inner"}]})"), "");
    EXPECT_EQ(nextMember("not json"), "");
}

// A server announcing the same page again would otherwise be fetched for ever.
// bitbucket's last page from its size and pagelen members; 0 where the answer does not say.
TEST(ListingPages, BitbucketsLastPageComesFromSizeAndPagelen)
{
    const struct {
        const char* body;
        int last;
    } rows[] = {
        {R"({"size":250,"pagelen":100,"values":[]})", 3},
        {R"({"size":200,"pagelen":100})", 2},
        {R"({"size":0,"pagelen":100})", 0},
        {R"({"pagelen":100})", 0},
        {R"({"size":250,"pagelen":0})", 0},
        {R"({"size":-5,"pagelen":100})", 0},
        {R"({"size":"250","pagelen":100})", 0},
        {R"({"values":[{"size":250,"pagelen":10}]})", 0},
        {R"({"size":18446744073709551615,"pagelen":100})", 1 << 30},
        {"not json", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(lastPageMember(row.body), row.last) << row.body;
}

TEST(ListingPages, APageOfRepositoriesAlreadyListedAddsNothing)
{
    ListingPages pages;
    EXPECT_TRUE(pages.add(R"([{"name":"a"},{"name":"b"}])"));
    EXPECT_FALSE(pages.add(R"([{"name":"b"},{"name":"a"}])"));
    EXPECT_TRUE(pages.onlyRepeats());
    EXPECT_TRUE(pages.add(R"([{"name":"b"},{"name":"c"}])"));
    EXPECT_FALSE(pages.onlyRepeats());
    EXPECT_EQ(pages.pageRepositories(), 2);
    EXPECT_FALSE(pages.add("[]"));
    EXPECT_FALSE(pages.onlyRepeats());
}

TEST(ListingPages, AnErrorPageEndsThePagingAndAFirstErrorPageIsKept)
{
    ListingPages first;
    EXPECT_FALSE(first.add(R"({"message":"Bad credentials"})"));
    EXPECT_EQ(first.takePage()["message"], "Bad credentials");

    ListingPages later;
    EXPECT_TRUE(later.add(R"([{"name":"a"}])"));
    EXPECT_FALSE(later.add(R"({"message":"rate limited"})"));
    EXPECT_FALSE(later.add("not json"));
    EXPECT_FALSE(later.add(R"({"values":[{"name":"b"}]})")); // another shape than the first page's

    ListingPages garbage;
    EXPECT_FALSE(garbage.add("<html>"));
    EXPECT_TRUE(garbage.takePage().is_discarded());
}

} // namespace
} // namespace repodesk
