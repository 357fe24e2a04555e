// Text from answers: decoded whatever the bytes, shown without control characters or
// direction overrides, and a refusal's short reason in each service's error shape.
#include "repodesk/engine/http/answer_text.h"
#include "repodesk/engine/http/http_client.h"

#include <gtest/gtest.h>

namespace repodesk {
namespace {

TEST(AnswerText, BytesThatAreNotUtf8CostOneCharacterEach)
{
    EXPECT_EQ(validUtf8("plain \xc3\xa9t\xc3\xa9"), QByteArray("plain \xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(validUtf8("caf\xe9 ok"), QByteArray("caf\xef\xbf\xbd ok"));
    EXPECT_EQ(answerText("caf\xe9"), QString("caf") + QChar(QChar::ReplacementCharacter));
}

struct ShownCase {
    const char* title;
    QString text;
    QString line; // shownLine
    QString memo; // shownText
};

const QChar kReplacement(QChar::ReplacementCharacter);

const ShownCase kShownCases[] = {
    {"plain_text_unchanged", "my-repo \u65e5\u672c", "my-repo \u65e5\u672c", "my-repo \u65e5\u672c"},
    {"line_feed", "a\nb", "a\u240ab", "a\nb"},
    {"carriage_return_line_feed", "a\r\nb", "a\u240d\u240ab", "a\nb"},
    {"lone_carriage_return", "a\rb", "a\u240db", "a\u240db"},
    {"nul_escape_tab_delete", QString("x") + QChar(0) + "\x1b[31m\t\x7f", "x\u2400\u241b[31m\u2409\u2421",
     "x\u2400\u241b[31m\u2409\u2421"},
    {"next_line_and_separators", "a\u0085b\u2028c\u2029d", QString("a") + kReplacement + "b\u2424c\u2424d",
     QString("a") + kReplacement + "b\u2424c\u2424d"},
    {"right_to_left_override", "invoice\u202egnp.exe", QString("invoice") + kReplacement + "gnp.exe",
     QString("invoice") + kReplacement + "gnp.exe"},
    {"embeddings_and_isolates", "\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069", QString(8, kReplacement),
     QString(8, kReplacement)},
    {"marks_that_override_nothing_stay", "a\u200eb\u200fc", "a\u200eb\u200fc", "a\u200eb\u200fc"},
};

class Shown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(Shown, AsOneLineAndAsMemoText)
{
    EXPECT_EQ(shownLine(GetParam().text), GetParam().line);
    EXPECT_EQ(shownText(GetParam().text), GetParam().memo);
}

INSTANTIATE_TEST_SUITE_P(Characters, Shown, ::testing::ValuesIn(kShownCases),
                         [](const auto& info) { return std::string(info.param.title); });

struct RefusalCase {
    const char* title;
    int status;
    QByteArray body;
    QString shown;
};

const RefusalCase kRefusalCases[] = {
    {"github_message", 403,
     R"({"message":"Must have admin rights to Repository.","documentation_url":"https://docs.github.com"})",
     "403 Must have admin rights to Repository."},
    {"gitea_message", 404, R"({"errors":[],"message":"The target couldn't be found.","url":"x"})",
     "404 The target couldn't be found."},
    {"gitlab_error", 400, R"({"error":"name is missing"})", "400 name is missing"},
    {"bitbucket_error_message", 403, R"({"type":"error","error":{"message":"You do not have admin access."}})",
     "403 You do not have admin access."},
    {"gitlab_field_messages_as_text", 400, R"({"message":{"name":["has already been taken"]}})",
     R"(400 {"message":{"name":["has already been taken"]}})"},
    {"plain_text_first_line", 502, "Bad Gateway\r\n<html>more</html>\n", "502 Bad Gateway"},
    {"empty_body", 500, "", "500"},
    {"forged_line_in_message", 409, R"({"message":"taken\ndeleted 9 of 9"})", "409 taken\u240adeleted 9 of 9"},
    {"latin1_byte_in_message", 422, "{\"message\":\"caf\xe9\"}", QString("422 caf") + kReplacement},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StatusAndTheServicesShortReason)
{
    HttpResponse answer;
    answer.status = GetParam().status;
    answer.body = GetParam().body;
    EXPECT_EQ(refusalOf(answer), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Services, Refusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(Refusal, LongReasonIsCutToOneShortLine)
{
    HttpResponse answer;
    answer.status = 500;
    answer.body = "{\"message\":\"" + QByteArray(5000, 'x') + "\"}";
    const QString shown = refusalOf(answer);
    EXPECT_EQ(shown.size(), 4 + 200);
    EXPECT_TRUE(shown.endsWith(QChar(u'\u2026')));
}

} // namespace
} // namespace repodesk
