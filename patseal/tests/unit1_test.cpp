#include "patseal/Unit1.h"

#include "common/testing/crash_probe.h"
#include "common/testing/recording_prompts.h"
#include "credentials/credentials_file.h"
#include "credentials/tests/write_blockers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const common::CodePage& cp1252()
{
    static const common::CodePage page("CP1252");
    return page;
}

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The window in a fresh working directory, driven through its controls.
class Patseal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        common::testing::frameErrors().errors.clear();
        form = std::make_unique<patseal::TForm1>(prompts, cp1252());
        form->show();
    }
    void TearDown() override { QDir::setCurrent(previousDir); }

    QLineEdit* edit() const { return form->findChild<QLineEdit*>("Edit1"); }
    QPushButton* encrypt() const { return form->findChild<QPushButton*>("Encrypt"); }
    QString status() const { return form->findChild<QLabel*>("Label1")->text(); }
    const QStringList& frameErrors() const { return common::testing::frameErrors().errors; }

    void run(const QString& key)
    {
        edit()->clear();
        QTest::keyClicks(edit(), key);
        QTest::mouseClick(encrypt(), Qt::LeftButton);
    }
    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static void writePlain(const QStringList& lines) { writeFile("noenc-urls-pats.txt", cp1252Text(lines)); }
    static QByteArray cp1252Text(const QStringList& lines)
    {
        QByteArray bytes;
        for (const QString& line : lines)
            bytes += QByteArray::fromStdString(cp1252().fromUnicode(line)) + "\n";
        return bytes;
    }
    static QByteArray contents(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QStringList deciphered(const QString& key)
    {
        credentials::TCodec codec(cp1252());
        codec.Password(key);
        QStringList lines = credentials::readLines("urls-pats.txt", cp1252());
        for (int i = 0; i < lines.size(); ++i)
            if (i % 5 >= 2)
                lines[i] = codec.DecryptAnsiString(lines[i]);
        return lines;
    }

    QTemporaryDir dir;
    QString previousDir;
    common::testing::RecordingPrompts prompts;
    std::unique_ptr<patseal::TForm1> form;
};

const QStringList twoRecordsWithCommentsAndTail = {
    "# my accounts", "work",    "github-main", "https://api.github.com",     "alice", "ghp_secret1",
    "#second",       "home",    "gitea-home",  "https://git.example/api/v1", "bob",   "gitea-token-2",
    "tail one",      "tail two"};

TEST_F(Patseal, ShowsTheFormAsDescribed)
{
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->size(), QSize(397, 139));
    EXPECT_EQ(form->font().pixelSize(), 12);
    EXPECT_EQ(edit()->geometry(), QRect(8, 8, 217, 23));
    QTest::keyClicks(edit(), "ab c");
    EXPECT_EQ(edit()->displayText(), "****");
    EXPECT_EQ(encrypt()->geometry(), QRect(256, 8, 75, 25));
    EXPECT_EQ(encrypt()->text(), "Encrypt");
    EXPECT_EQ(form->findChild<QLabel*>("Label1")->pos(), QPoint(40, 96));
    EXPECT_EQ(status(), "Status");
    EXPECT_EQ(edit()->nextInFocusChain(), encrypt());
}

TEST_F(Patseal, EnciphersSecretLinesThatReadBackWithTheKey)
{
    writePlain(twoRecordsWithCommentsAndTail);
    const QByteArray plainBefore = contents("noenc-urls-pats.txt");
    run("correct horse");

    EXPECT_EQ(status(), "done");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
    EXPECT_TRUE(frameErrors().isEmpty()) << frameErrors().join('|').toStdString();
    const QStringList written = credentials::readLines("urls-pats.txt", cp1252());
    ASSERT_EQ(written.size(), 10);
    EXPECT_EQ(written.mid(0, 2), QStringList({"work", "github-main"}));
    EXPECT_NE(written[4], "ghp_secret1");
    EXPECT_EQ(deciphered("correct horse"),
              QStringList({"work", "github-main", "https://api.github.com", "alice", "ghp_secret1", "home",
                           "gitea-home", "https://git.example/api/v1", "bob", "gitea-token-2"}));
    EXPECT_TRUE(contents("urls-pats.txt").endsWith("\r\n"));
    EXPECT_EQ(contents("urls-pats.txt").count("\r\n"), 10);
    EXPECT_EQ(contents("noenc-urls-pats.txt"), plainBefore);
}

TEST_F(Patseal, OnlyWholeRecordsAreWritten)
{
    const struct {
        const char* name;
        QStringList plain;
        int writtenLines;
    } cases[] = {{"seven lines", QStringList(7, "x"), 5},
                 {"four lines", QStringList(4, "x"), 0},
                 {"only comments", {"#a", "#b", "#c", "#d", "#e", "#f"}, 0},
                 {"empty file", {}, 0},
                 {"spaced hash is a line", {" #x", "b", "c", "d", "e"}, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writePlain(c.plain);
        run("k");
        EXPECT_EQ(credentials::readLines("urls-pats.txt", cp1252()).size(), c.writtenLines);
        if (c.writtenLines == 0) {
            EXPECT_EQ(contents("urls-pats.txt"), QByteArray());
        }
        EXPECT_EQ(status(), "done");
        EXPECT_TRUE(frameErrors().isEmpty());
    }
}

TEST_F(Patseal, EmptySecretLinesStayEmptyWithoutMessages)
{
    writePlain({"x", "gitlab", "", "", ""});
    run(" "); // a key of one space is a key
    EXPECT_EQ(contents("urls-pats.txt"), QByteArray("x\r\ngitlab\r\n\r\n\r\n\r\n"));
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(status(), "done");
}

TEST_F(Patseal, LineOutsideTheCodePageIsReportedTokenMasked)
{
    // The plain file is UTF-8 with its mark, so the characters reach the cipher.
    writeFile("noenc-urls-pats.txt",
              "\xEF\xBB\xBF" + u("x\ngithub\nhttps://\u4f55.example\nalice\ntok\u4f55en\n").toUtf8());
    run("k");
    EXPECT_EQ(prompts.messages,
              QStringList({u("no match:https://\u4f55.example: https://?.example"), "no match:******: ******"}));
    EXPECT_EQ(status(), "done");
    EXPECT_EQ(deciphered("k").mid(2), QStringList({"https://?.example", "alice", "tok?en"}));
}

TEST_F(Patseal, EmptyKeyIsRefusedAndNothingIsTouched)
{
    writePlain(QStringList(5, "x"));
    writeFile("urls-pats.txt", "previous\r\n");
    run("");
    EXPECT_EQ(prompts.messages, QStringList({"input key string"}));
    EXPECT_EQ(contents("urls-pats.txt"), QByteArray("previous\r\n"));
    EXPECT_EQ(status(), "Status");
}

TEST_F(Patseal, SecondRunReplacesTheFileUnderTheSecondKey)
{
    writePlain(twoRecordsWithCommentsAndTail);
    run("first key");
    writePlain(twoRecordsWithCommentsAndTail.mid(0, 6));
    run("second key");
    const QStringList lines = deciphered("second key");
    EXPECT_EQ(lines, QStringList({"work", "github-main", "https://api.github.com", "alice", "ghp_secret1"}));
    EXPECT_NE(deciphered("first key")[4], "ghp_secret1");
}

// The file holds the tokens: only its owner may read it, also when it replaces a file that
// others could read.
TEST_F(Patseal, CipherFileIsForItsOwnerOnly)
{
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "replacing a file readable by all" : "new file");
        QFile::remove("urls-pats.txt");
        if (existed) {
            writeFile("urls-pats.txt", "old\r\n");
            ASSERT_EQ(chmod("urls-pats.txt", 0644), 0);
        }
        writePlain(twoRecordsWithCommentsAndTail);
        run("k");
        EXPECT_EQ(status(), "done");
        struct stat written {};
        ASSERT_EQ(stat("urls-pats.txt", &written), 0);
        EXPECT_EQ(written.st_mode & 0777, 0600u);
    }
}

// A crash dump would hold the key and every token in clear text.
TEST(PatsealProgram, LeavesNoCoreDumpWhenItCrashes)
{
    common::testing::expectNoCoreDumpFrom(PATSEAL_PROGRAM);
}

struct BadInputCase {
    const char* name;
    QByteArray plain; // null: no file at all
    const char* reason;
};

class PatsealBadInput : public Patseal, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(PatsealBadInput, IsReportedAndTheWindowStaysUsable)
{
    if (!GetParam().plain.isNull())
        writeFile("noenc-urls-pats.txt", GetParam().plain);
    run("k");
    ASSERT_EQ(frameErrors().size(), 1);
    EXPECT_TRUE(frameErrors()[0].contains("noenc-urls-pats.txt")) << frameErrors()[0].toStdString();
    EXPECT_TRUE(frameErrors()[0].contains(GetParam().reason)) << frameErrors()[0].toStdString();
    EXPECT_FALSE(QFile::exists("urls-pats.txt"));
    EXPECT_EQ(status(), "Status");

    writePlain(QStringList(5, "x"));
    run("k");
    EXPECT_EQ(status(), "done");
}

INSTANTIATE_TEST_SUITE_P(Cases, PatsealBadInput,
                         ::testing::Values(BadInputCase{"missing_file", QByteArray(), "No such file"},
                                           BadInputCase{"binary_file",
                                                        QByteArray("\x7f"
                                                                   "ELF\0\0\x01",
                                                                   7),
                                                        "not a text file"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that fails keeps the previous urls-pats.txt and Label1's caption.
class PatsealFailedWrite : public Patseal {
protected:
    void expectRefusedWrite()
    {
        ASSERT_EQ(frameErrors().size(), 1);
        EXPECT_TRUE(frameErrors()[0].contains("urls-pats.txt")) << frameErrors()[0].toStdString();
        EXPECT_EQ(contents("urls-pats.txt"), previous);
        EXPECT_EQ(status(), "Status");
    }
    void SetUp() override
    {
        Patseal::SetUp();
        writePlain(QStringList(20, "a line long enough to exceed the limit"));
        writeFile("urls-pats.txt", previous);
    }
    const QByteArray previous = "old\r\n";
};

TEST_F(PatsealFailedWrite, ReadOnlyDirectory)
{
    {
        credentials::testing::ReadOnlyDirectory readOnly(dir.path());
        if (!readOnly.blocks())
            GTEST_SKIP() << "this file system lets root write into any directory";
        run("k");
    }
    expectRefusedWrite();
}

TEST_F(PatsealFailedWrite, WriteCutShort)
{
    {
        credentials::testing::FileSizeLimit limit(100);
        run("k");
    }
    expectRefusedWrite();
}

} // namespace
