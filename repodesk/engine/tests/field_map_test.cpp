// Recognising the service from a listing answer and reading its fields by path.
#include "repodesk/engine/listing/field_map.h"
#include "repodesk/engine/listing/listed_repository.h"

#include <gtest/gtest.h>

namespace repodesk {
namespace {

// Answers shaped like the services' own (trimmed to the members that matter here).
constexpr const char* kGithub = R"([{"id": 1296269, "name": "Hello-World", "description": null,
  "private": false, "visibility": "public", "size": 0, "created_at": "2011-01-26T19:01:12Z",
  "blobs_url": "https://api.github.com/repos/octocat/Hello-World/git/blobs{/sha}",
  "clone_url": "https://github.com/octocat/Hello-World.git"}])";

constexpr const char* kGitlab = R"([{"id": 4, "name": "Diaspora Client", "path": "diaspora-client",
  "description": "client", "visibility": "private", "empty_repo": false,
  "created_at": "2013-09-30T13:46:02Z",
  "http_url_to_repo": "https://gitlab.example.com/diaspora/diaspora-client.git"}])";

constexpr const char* kGitea = R"([{"id": 7, "name": "tools", "description": "", "private": true,
  "empty": true, "created_at": "2020-01-01T00:00:00Z",
  "clone_url": "https://gitea.example.com/zuvo/tools.git"}])";

constexpr const char* kBitbucket = R"({"pagelen": 100, "page": 1, "values": [{"scm": "git",
  "name": "My Repo", "description": "d", "is_private": true, "created_on": "2019-05-05T10:00:00Z",
  "links": {"clone": [{"name": "https", "href": "https://bitbucket.org/ws/my-repo.git"},
                      {"name": "ssh", "href": "git@bitbucket.org:ws/my-repo.git"}]}}]})";

struct KindCase {
    const char* name;
    const char* answer;
    HostKind kind;
};

class Recognition : public ::testing::TestWithParam<KindCase> {};

TEST_P(Recognition, FindsTheKindFromTheShape)
{
    JsonText text{std::string_view(GetParam().answer)};
    EXPECT_EQ(recognizeKind(text), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Recognition,
    ::testing::Values(KindCase{"githubAlthoughItHasCloneUrl", kGithub, HostKind::github},
                      KindCase{"gitlab", kGitlab, HostKind::gitlab}, KindCase{"gitea", kGitea, HostKind::gitea},
                      KindCase{"bitbucket", kBitbucket, HostKind::bitbucket},
                      KindCase{"emptyArray", "[]", HostKind::unknown},
                      KindCase{"errorObject", R"({"message": "Bad credentials"})", HostKind::unknown},
                      KindCase{"notJson", "<html>502</html>", HostKind::unknown},
                      KindCase{"empty", "", HostKind::unknown}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole path of a role for repository i from the top of an answer: "[i]." or, for
// bitbucket, "values[i]." before the field's name.
QString pathOf(HostKind kind, int i, Role role)
{
    const QString prefix = kind == HostKind::bitbucket ? QStringLiteral("values[%1].") : QStringLiteral("[%1].");
    return prefix.arg(i) + fieldName(kind, role);
}

TEST(FieldMap, ReadsEveryServiceThroughItsNames)
{
    JsonText github{std::string_view(kGithub)};
    ASSERT_TRUE(github.Find(pathOf(HostKind::github, 0, Role::clone_url)));
    EXPECT_EQ(github.asText(), "https://github.com/octocat/Hello-World.git");
    ASSERT_TRUE(github.Find(pathOf(HostKind::github, 0, Role::empty)));
    EXPECT_EQ(github.asInt(), 0);
    ASSERT_TRUE(github.Find(pathOf(HostKind::github, 0, Role::isPrivate)));
    EXPECT_EQ(github.asText(), "public");
    ASSERT_TRUE(github.Find(pathOf(HostKind::github, 0, Role::id)));
    EXPECT_EQ(github.asInt(), 1296269);
    EXPECT_FALSE(github.Find(pathOf(HostKind::github, 0, Role::path)));

    JsonText gitlab{std::string_view(kGitlab)};
    ASSERT_TRUE(gitlab.Find(QStringLiteral("[0].http_url_to_repo")));
    EXPECT_EQ(gitlab.asText(), "https://gitlab.example.com/diaspora/diaspora-client.git");
    ASSERT_TRUE(gitlab.Find(pathOf(HostKind::gitlab, 0, Role::empty)));
    EXPECT_FALSE(gitlab.asBool());
    ASSERT_TRUE(gitlab.Find(pathOf(HostKind::gitlab, 0, Role::path)));
    EXPECT_EQ(gitlab.asText(), "diaspora-client");

    JsonText gitea{std::string_view(kGitea)};
    ASSERT_TRUE(gitea.Find(pathOf(HostKind::gitea, 0, Role::empty)));
    EXPECT_TRUE(gitea.asBool());
    ASSERT_TRUE(gitea.Find(pathOf(HostKind::gitea, 0, Role::isPrivate)));
    EXPECT_TRUE(gitea.asBool());

    JsonText bitbucket{std::string_view(kBitbucket)};
    EXPECT_EQ(pathOf(HostKind::bitbucket, 0, Role::clone_url), "values[0].links.clone[0].href");
    ASSERT_TRUE(bitbucket.Find(pathOf(HostKind::bitbucket, 0, Role::clone_url)));
    EXPECT_EQ(bitbucket.asText(), "https://bitbucket.org/ws/my-repo.git");
    ASSERT_TRUE(bitbucket.Find(QStringLiteral("values[0].links.clone[1].href")));
    EXPECT_EQ(bitbucket.asText(), "git@bitbucket.org:ws/my-repo.git");
    ASSERT_TRUE(bitbucket.Find(pathOf(HostKind::bitbucket, 0, Role::date)));
    EXPECT_EQ(bitbucket.asText(), "2019-05-05T10:00:00Z");
    EXPECT_EQ(fieldName(HostKind::bitbucket, Role::empty), "");
}

// The listing reads each repository with the field's path below it, split once; that must
// find what the whole path from the top of the answer finds.
TEST(FieldMap, PathsBelowARepositoryFindWhatWholePathsFind)
{
    const std::pair<const char*, HostKind> answers[] = {{kGithub, HostKind::github},
                                                        {kGitlab, HostKind::gitlab},
                                                        {kGitea, HostKind::gitea},
                                                        {kBitbucket, HostKind::bitbucket},
                                                        {kGitea, HostKind::unknown}};
    for (const auto& [answer, kind] : answers) {
        JsonText whole{std::string_view(answer)};
        const nlohmann::json* list = repositoryList(whole.root(), kind == HostKind::unknown ? HostKind::gitea : kind);
        ASSERT_NE(list, nullptr);
        JsonNode repository((*list)[0]);
        for (Role role : {Role::name, Role::description, Role::date, Role::isPrivate, Role::clone_url, Role::id,
                          Role::path, Role::empty}) {
            const QString path = pathOf(kind, 0, role);
            ASSERT_EQ(repository.Find(fieldPath(kind, role)), whole.Find(path)) << path.toStdString();
            EXPECT_EQ(repository.asText(), whole.asText()) << path.toStdString();
            EXPECT_EQ(repository.asInt(), whole.asInt()) << path.toStdString();
        }
    }
}

TEST(FieldMap, UnknownKindFindsNothing)
{
    JsonText gitea{std::string_view(kGitea)};
    for (Role role : {Role::name, Role::description, Role::date, Role::isPrivate, Role::clone_url, Role::id, Role::path,
                      Role::empty}) {
        EXPECT_TRUE(pathOf(HostKind::unknown, 0, role).endsWith('.'));
        EXPECT_FALSE(gitea.Find(pathOf(HostKind::unknown, 0, role)));
    }
}

TEST(JsonPath, NullCountsAsFoundAndReadsEmpty)
{
    JsonText github{std::string_view(kGithub)};
    ASSERT_TRUE(github.Find(QStringLiteral("[0].description")));
    EXPECT_EQ(github.asText(), "");
    EXPECT_EQ(github.asInt(), 0);
    EXPECT_FALSE(github.asBool());
}

struct PathCase {
    const char* name;
    const char* path;
    bool found;
    const char* text; // expected text when found
};

class Paths : public ::testing::TestWithParam<PathCase> {};

TEST_P(Paths, FollowTheSteps)
{
    JsonText text{std::string_view(R"({"list": [{"a": {"b": [10, "x y", true]}}, {"a": 2}], "n": 3})")};
    const PathCase& c = GetParam();
    ASSERT_EQ(text.Find(QString::fromUtf8(c.path)), c.found);
    if (c.found) {
        EXPECT_EQ(text.asText(), QString::fromUtf8(c.text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Paths,
    ::testing::Values(
        PathCase{"nestedIndexes", "list[0].a.b[1]", true, "x y"},
        PathCase{"numberAsText", "list[0].a.b[0]", true, "10"},
        PathCase{"booleanAsText", "list[0].a.b[2]", true, "true"},
        PathCase{"blanksAroundNames", " list [1]. a ", true, "2"},
        PathCase{"objectFound", "list[1]", true, R"({"a":2})"}, PathCase{"indexPastTheEnd", "list[2].a", false, ""},
        PathCase{"hugeIndex", "list[99999999999999999999]", false, ""}, PathCase{"missingName", "list[0].c", false, ""},
        PathCase{"nameStepOnArray", "list.a", false, ""}, PathCase{"indexStepOnObject", "n[0]", false, ""},
        PathCase{"indexStepOnRootObject", "[0].a", false, ""}, PathCase{"trailingDot", "list[0].", false, ""},
        PathCase{"emptyPath", "", false, ""}, PathCase{"emptyBrackets", "list[]", false, ""},
        PathCase{"signedIndex", "list[-1]", false, ""}, PathCase{"textAfterIndex", "list[0]a", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonPath, EachFindStartsFromTheTop)
{
    JsonText text{std::string_view(R"([{"name": "a", "size": 5}, {"name": "b", "size": 0}])")};
    ASSERT_TRUE(text.Find(QStringLiteral("[1].size")));
    EXPECT_EQ(text.asInt(), 0);
    ASSERT_TRUE(text.Find(QStringLiteral("[0].size")));
    EXPECT_EQ(text.asInt(), 5);
    EXPECT_FALSE(text.Find(QStringLiteral("[0].nothing")));
    EXPECT_EQ(text.asText(), "");
}

TEST(JsonPath, TextOfUtf8Strings)
{
    JsonText text{std::string_view("[{\"description\": \"\xe4\xbd\x95\xe3\x81\x8b\"}]")};
    ASSERT_TRUE(text.Find(QStringLiteral("[0].description")));
    EXPECT_EQ(text.asText(), QString::fromUtf8("\xe4\xbd\x95\xe3\x81\x8b"));
}

} // namespace
} // namespace repodesk
