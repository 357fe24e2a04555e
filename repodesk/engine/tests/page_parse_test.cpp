// The fast parse of a listing page (simdjson) must give exactly what nlohmann::json's
// careful parse gives, whatever the page holds; where simdjson would differ it must hand
// the page over to the careful parse.
#include "repodesk/engine/json/json_bounds.h"
#include "repodesk/engine/listing/page_parse.h"

#include <gtest/gtest.h>
#include <string>

namespace repodesk {
namespace {

struct PageCase {
    const char* name;
    QByteArray body;
};

std::string shown(const nlohmann::json& value)
{
    return value.is_discarded() ? std::string("<discarded>") : value.dump();
}

std::string nested(int levels)
{
    return R"([{"name":)" + std::string(levels, '[') + std::string(levels, ']') + "}]";
}

class FastPageParse : public ::testing::TestWithParam<PageCase> {};

TEST_P(FastPageParse, GivesWhatTheCarefulParseGives)
{
    const QByteArray& body = GetParam().body;
    const nlohmann::json fast = parsePage(body);
    const nlohmann::json careful = parsePageCarefully(body);
    EXPECT_EQ(shown(fast), shown(careful));
    EXPECT_EQ(fast.is_discarded(), careful.is_discarded());
    if (!fast.is_discarded()) {
        EXPECT_EQ(fast, careful);
        EXPECT_EQ(std::hash<nlohmann::json>{}(fast), std::hash<nlohmann::json>{}(careful));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FastPageParse,
    ::testing::Values(
        PageCase{"GithubRepositoryKeepsOnlyTheMembersRead",
                 R"([{"name":"a","owner":{"login":"x"},"size":0,"blobs_url":"u","private":false,"id":7,)"
                 R"("clone_url":"https://h/a.git","description":null,"updated_at":"2024","topics":["t"]}])"},
        PageCase{"BitbucketValuesKeepOnlyTheMembersRead",
                 R"({"values":[{"name":"b","scm":"git","links":{"clone":[{"href":"h"}]},"extra":1}],)"
                 R"("next":"https://h/?page=2","pagelen":100})"},
        PageCase{"OwnerObjectsKeepOnlyTheMembersRead",
                 R"([{"name":"a","owner":{"login":"x","id":1,"type":"Organization","avatar_url":"u"},)"
                 R"("namespace":{"full_path":"g/s","path":"s","kind":"group"},"owner":"again"},)"
                 R"({"name":"b","owner":[{"login":"in a list"}],"links":{"login":"kept whole"}}])"},
        PageCase{"BitbucketWorkspaceKeepsItsSlug",
                 R"({"values":[{"name":"b","scm":"git","workspace":{"slug":"w","name":"W","uuid":"{1}"},)"
                 R"("owner":{"display_name":"d"},"slug":"b"}]})"},
        PageCase{"OwnerMembersInNestedListsKeptWhole",
                 R"([{"name":"a","owner":{"login":"x","zzz":1}},[{"owner":{"login":"y","zzz":2}}]])"},
        PageCase{"ErrorObjectKeptWhole", R"({"message":"Bad credentials","documentation_url":"d"})"},
        PageCase{"ValuesThatAreNoListKeptWhole", R"({"values":{"a":{"name":"n","zzz":1}}})"},
        PageCase{"ElementsThatAreNoObjects", R"([1,"two",null,[{"name":"deep","zzz":1}],true])"},
        PageCase{"RepeatedMemberKeepsTheLast", R"([{"name":"first","name":"last","id":1,"id":2}])"},
        PageCase{"NumbersOfEveryKind",
                 R"([{"id":-0,"size":-0.0,"name":9223372036854775808,"empty":-9223372036854775808,)"
                 R"("description":1.5e300,"path":0.1e-400,"date":1E2}])"},
        PageCase{"IntegerBeyond64Bits", R"([{"id":18446744073709551616}])"},
        PageCase{"NumberOutOfRange", R"([{"id":1e400}])"},
        PageCase{"EscapesAndSurrogatePairs", R"([{"name":"a\"b\\c\/d\u0000e\ud83d\ude00\u00e9"}])"},
        PageCase{"LoneSurrogate", R"([{"name":"\ud800"}])"},
        PageCase{"ControlCharacterInAString", QByteArray("[{\"name\":\"a\x01\"}]")},
        PageCase{"NotUtf8", QByteArray("[{\"name\":\"caf\xe9\"}]")},
        PageCase{"ByteOrderMark", QByteArray("\xef\xbb\xbf[{\"name\":\"bom\"}]")},
        PageCase{"TrailingZeroByte", QByteArray("[{\"name\":\"z\"}]\0", 15)},
        PageCase{"TrailingGarbage", R"([{"name":"a"}] x)"}, PageCase{"Truncated", R"([{"name":"a"},{"na)"},
        PageCase{"Empty", ""}, PageCase{"WhitespaceAround", " \n\t[ ] \r\n"}, PageCase{"ScalarPage", "42"},
        PageCase{"HtmlPage", "<html><body>502 Bad Gateway</body></html>"},
        PageCase{"NestedWellWithinTheBound", QByteArray::fromStdString(nested(100))},
        PageCase{"NestedWhereTheFastParseStops", QByteArray::fromStdString(nested(kJsonDepthLimit - 20))},
        PageCase{"NestedAtTheBound", QByteArray::fromStdString(nested(kJsonDepthLimit - 2))},
        PageCase{"NestedBeyondTheBound", QByteArray::fromStdString(nested(kJsonDepthLimit + 10))}),
    [](const auto& info) { return std::string(info.param.name); });

// A github owner carries some twenty members; the listing reads its login only.
TEST(PageParse, KeepsOfAnOwnerObjectOnlyWhatIsRead)
{
    const QByteArray page = R"([{"name":"a","owner":{"login":"x","id":1,"type":"User"},)"
                            R"("namespace":{"full_path":"g/s","path":"s","kind":"group","id":2}}])";
    for (const nlohmann::json& parsed : {parsePage(page), parsePageCarefully(page)}) {
        EXPECT_EQ(parsed[0]["owner"], nlohmann::json::parse(R"({"login":"x"})"));
        EXPECT_EQ(parsed[0]["namespace"], nlohmann::json::parse(R"({"full_path":"g/s","path":"s"})"));
    }
}

} // namespace
} // namespace repodesk
