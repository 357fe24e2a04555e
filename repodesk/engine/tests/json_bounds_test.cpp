// Answers nested deeper than the bound are refused like malformed ones, wherever they
// are parsed or turned into text, without overflowing the stack.
#include "repodesk/engine/json/json_bounds.h"
#include "repodesk/engine/json/json_path.h"
#include "repodesk/engine/listing/listing_pages.h"

#include <gtest/gtest.h>
#include <string>

namespace repodesk {
namespace {

// A github page whose first name is `levels` arrays deep (58,000 levels are some 120 KB).
std::string pageWithDeepName(int levels)
{
    return R"([{"name":)" + std::string(levels, '[') + std::string(levels, ']') +
           R"(,"clone_url":"https://h/a.git","description":"d","blobs_url":"b"}])";
}

// {"name": value `levels` deep}, built without the parser and only ever moved: a copy
// of a deep value recurses too.
JsonText nameNested(int levels)
{
    nlohmann::json value = nlohmann::json::array();
    for (int i = 1; i < levels; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    nlohmann::json object = nlohmann::json::object();
    object["name"] = std::move(value);
    return JsonText(std::move(object));
}

struct DepthCase {
    const char* name;
    int levels; // of the name's value; the page adds two
    bool accepted;
};

class Depth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(Depth, BoundsEveryParse)
{
    const DepthCase& c = GetParam();
    const std::string page = pageWithDeepName(c.levels);

    EXPECT_EQ(parseAnswer(page).is_discarded(), !c.accepted);

    JsonText text{std::string_view(page)};
    EXPECT_EQ(text.Find("[0].name"), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(text.asText().size(), size_t(2 * c.levels));
    }

    ListingPages pages;
    EXPECT_TRUE(pages.add(R"([{"name":"first"}])"));
    EXPECT_EQ(pages.add(QByteArray::fromStdString(page)), c.accepted);
    EXPECT_EQ(pages.pageRepositories(), c.accepted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, Depth,
                         ::testing::Values(DepthCase{"AtTheBound", kJsonDepthLimit - 2, true},
                                           DepthCase{"OneBeyond", kJsonDepthLimit - 1, false},
                                           DepthCase{"DeepEnoughToOverflowTheStack", 58000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Depth, ConversionToTextRefusesAValueBeyondTheBound)
{
    JsonText within = nameNested(kJsonDepthLimit - 1);
    ASSERT_TRUE(within.Find("name"));
    EXPECT_EQ(within.asText().size(), size_t(2 * (kJsonDepthLimit - 1)));

    JsonText deep = nameNested(200000);
    ASSERT_TRUE(deep.Find("name"));
    EXPECT_EQ(deep.asText(), "");
}

TEST(Depth, NestingIsCountedInArraysAndObjects)
{
    EXPECT_TRUE(nestingWithin(nlohmann::json(5), 0));
    EXPECT_TRUE(nestingWithin(nlohmann::json::parse(R"({"a":[{"b":[]}]})"), 4));
    EXPECT_FALSE(nestingWithin(nlohmann::json::parse(R"({"a":[{"b":[]}]})"), 3));
}

} // namespace
} // namespace repodesk
