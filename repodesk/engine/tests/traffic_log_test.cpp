// What the HTTP traffic log keeps of a credential: asterisks only. The file it can write to.
#include "repodesk/engine/http/traffic_log.h"
#include "repodesk/engine/http/traffic_log_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace repodesk {
namespace {

// maskCredentials gets data and must return masked. The name becomes the tail of the generated
// test's name, so it must be unique in the list and keep to letters and digits.
struct MaskCase {
    const char* name;
    const char* data;
    const char* masked;
};

class Masking : public ::testing::TestWithParam<MaskCase> {};

// Compares the whole text, so a change outside the credential fails just as a secret left readable
// does.
TEST_P(Masking, HidesTheValueOnly)
{
    EXPECT_EQ(QString::fromLatin1(maskCredentials(QByteArray(GetParam().data))),
              QString::fromLatin1(GetParam().masked));
}

// Each masked character becomes one asterisk: "bearer ghp_abc" gives 14, because the scheme word
// is hidden along with the token. In the raw strings p\"w counts as four characters, and its
// escaped quote must not end the value early. A value with no closing quote is masked up to the
// end of the text.
INSTANTIATE_TEST_SUITE_P(
    Credentials, Masking,
    ::testing::Values(
        MaskCase{"bearerHeader", "GET /user/repos HTTP/1.1\r\nAuthorization: bearer ghp_abc\r\nAccept: x\r\n\r\n",
                 "GET /user/repos HTTP/1.1\r\nAuthorization: **************\r\nAccept: x\r\n\r\n"},
        MaskCase{"basicHeader", "Authorization: Basic dTpw\r\n", "Authorization: **********\r\n"},
        MaskCase{"lowerCaseName", "authorization: token t0k\r\n", "authorization: *********\r\n"},
        MaskCase{"gitlabToken", "Host: h\r\nPRIVATE-TOKEN: glpat-1\r\n", "Host: h\r\nPRIVATE-TOKEN: *******\r\n"},
        MaskCase{"queryToken", "POST /api/v1/user/repos?access_token=s3cr3t&x=1 HTTP/1.1",
                 "POST /api/v1/user/repos?access_token=******&x=1 HTTP/1.1"},
        MaskCase{"redirectText", "Issue another request to this URL: 'https://h/a?b=1&access_token=zz'",
                 "Issue another request to this URL: 'https://h/a?b=1&access_token=**'"},
        MaskCase{"migrationBody", R"({"auth_username": "u","auth_password": "p\"w","clone_addr": "c"})",
                 R"({"auth_username": "u","auth_password": "****","clone_addr": "c"})"},
        MaskCase{"importBody", R"({"vcs": "git","vcs_username": "u","vcs_password": "pw"})",
                 R"({"vcs": "git","vcs_username": "u","vcs_password": "**"})"},
        MaskCase{"bodyCutInsideSecret", R"({"auth_password": "abc)", R"({"auth_password": "***)"},
        MaskCase{"otherHeadersStay", "Accept: application/json\r\nX-Authorization-Hint: a\r\n",
                 "Accept: application/json\r\nX-Authorization-Hint: a\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker text keeps a file that cannot be opened apart from an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST(TrafficLogFile, AppendsEachEntryToANewFileOnlyItsOwnerMayRead)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("traffic.log");
    {
        // The inner scope destroys this writer before the same path is opened again below.
        TrafficLogFile file(path);
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(file.problem(), QString());
        file.write("first entry\nof two lines");
        file.write("second");
        // Read while the writer is still open, so the entries must have reached the file without
        // waiting for a close.
        EXPECT_EQ(contentOf(path), "first entry\nof two lines\nsecond\n") << "flushed at once";
    }
    // Qt reports the current user's access in the User flags besides the Owner flags, so those are
    // taken out first. Any group or other bit left over fails the comparison.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TrafficLogFile again(path);
    again.write("third");
    EXPECT_EQ(contentOf(path), "first entry\nof two lines\nsecond\nthird\n") << "an existing file is kept";
}

TEST(TrafficLogFile, AFileThatCannotBeWrittenIsSaid)
{
    QTemporaryDir folder;
    // The missing parent folder makes opening fail whatever rights the test runs with.
    const QString path = folder.filePath("no-such-folder/traffic.log");
    TrafficLogFile file(path);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.problem(),
              "REPODESK_LOG: the traffic log cannot be written to \"" + path + "\": No such file or directory");
    // Writing to a log that did not open must do no harm and create nothing.
    file.write("lost");
    EXPECT_FALSE(QFile::exists(path));
}

// Both this case and a failed open leave isOpen() false; only the empty problem() tells them
// apart.
TEST(TrafficLogFile, NoPathIsNoProblem)
{
    // With parentheses instead of braces this line would declare a function.
    TrafficLogFile file{QString()};
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.problem(), QString());
}

} // namespace
} // namespace repodesk
