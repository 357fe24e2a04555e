// The texts that go into request bodies and addresses.
#include "common/core/secret_mask.h"
#include "repodesk/engine/http/request_text.h"
#include "repodesk/engine/services/request_bodies.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace repodesk {
namespace {

struct TextCase {
    const char* title;
    QString input;
    QString expected;
};

class JsonEscaping : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonEscaping, EscapesOnlyWhatJsonRequires)
{
    EXPECT_EQ(jsonEscaped(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonEscaping,
    ::testing::Values(TextCase{"plain", "foobar", "foobar"}, TextCase{"empty", "", ""},
                      TextCase{"quote", "say \"hi\"", "say \\\"hi\\\""}, TextCase{"backslash", "C:\\dir", "C:\\\\dir"},
                      TextCase{"newline_and_tab", "a\nb\tc\r", "a\\nb\\tc\\r"},
                      TextCase{"other_controls", QString::fromUtf8("\x01\x1f\b\f"), "\\u0001\\u001f\\b\\f"},
                      TextCase{"slash_and_delete_unchanged", QString::fromUtf8("a/b\x7f"),
                               QString::fromUtf8("a/b\x7f")},
                      TextCase{"non_ascii_unchanged", QString::fromUtf8("何か説明"), QString::fromUtf8("何か説明")}),
    [](const auto& info) { return std::string(info.param.title); });

class SegmentEncoding : public ::testing::TestWithParam<TextCase> {};

TEST_P(SegmentEncoding, KeepsUnreservedEncodesTheRest)
{
    EXPECT_EQ(percentEncodedSegment(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentEncoding,
                         ::testing::Values(TextCase{"unreserved", "My-Repo_1.2~x", "My-Repo_1.2~x"},
                                           TextCase{"slash", "a/b", "a%2Fb"},
                                           TextCase{"query_and_fragment", "a?b#c", "a%3Fb%23c"},
                                           TextCase{"blank_and_percent", "my repo%", "my%20repo%25"},
                                           TextCase{"dots_inside", "a..b", "a..b"},
                                           TextCase{"dot_segments", "..", "%2E%2E"},
                                           TextCase{"utf8_bytes", QString::fromUtf8("é"), "%C3%A9"}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(CreationBody, TheFiftyCharacterExample)
{
    const QString body = creationBody(true, "x", "foobar");
    EXPECT_EQ(body, R"({"private":true,"description":"x","name":"foobar"})");
    EXPECT_EQ(body.size(), 50);
}

TEST(CreationBody, PublicWithEmptyDescription)
{
    EXPECT_EQ(creationBody(false, "", "foobar"), R"({"private":false,"description":"","name":"foobar"})");
}

TEST(CreationBody, EscapedTextStaysValidJson)
{
    const QString description = "a \"quote\", a \\ and a\nnewline";
    const auto parsed = nlohmann::json::parse(creationBody(true, description, "n\"1").toStdString());
    EXPECT_EQ(QString::fromStdString(parsed["description"].get<std::string>()), description);
    EXPECT_EQ(parsed["name"], "n\"1");
}

TEST(BitbucketCreationBody, PrivateAndPublicForms)
{
    EXPECT_EQ(bitbucketCreationBody(true, "x"), R"({"is_private":true,"description":"x"})");
    EXPECT_EQ(bitbucketCreationBody(false, "x"), R"({"scm":"git","is_private":false,"description":"x"})");
}

TEST(GitlabCreationBody, NamesTheVisibilityAfterTheCreationBody)
{
    EXPECT_EQ(gitlabCreationBody(true, "x", "foobar"),
              R"({"private":true,"description":"x","name":"foobar","visibility":"private"})");
    EXPECT_EQ(gitlabCreationBody(false, "", "a\"b"),
              R"({"private":false,"description":"","name":"a\"b","visibility":"public"})");
}

TEST(GitlabCreationBody, NamesTheGroupByItsNumberOnly)
{
    EXPECT_EQ(gitlabCreationBody(true, "x", "n", "42"),
              R"({"private":true,"description":"x","name":"n","visibility":"private","namespace_id":42})");
    EXPECT_EQ(gitlabCreationBody(true, "x", "n", "42,\"admin\":true"),
              R"({"private":true,"description":"x","name":"n","visibility":"private"})");
}

TEST(GiteaMigrationBody, ExactShapeWithItsBlanks)
{
    EXPECT_EQ(
        giteaMigrationBody({"U", "P"}, "C", "N", "D", "owner"),
        R"({"auth_username": "U","auth_password": "P","clone_addr": "C","mirror": false,"private": true,)"
        R"("repo_name": "N","description": "D","repo_owner": "owner", "service": "git", "uid": 0, "wiki": true})");
}

TEST(GithubImportBody, ExactShape)
{
    EXPECT_EQ(githubImportBody({"ws,user", "P"}, "C"),
              R"({"vcs": "git","vcs_url": "C","vcs_username": "ws,user","vcs_password": "P"})");
}

TEST(Masked, OneAsteriskPerCharacter)
{
    EXPECT_EQ(common::masked("s3cr"), "****");
    EXPECT_EQ(common::masked(""), "");
}

} // namespace
} // namespace repodesk
