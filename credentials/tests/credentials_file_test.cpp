#include "credentials/credentials_file.h"
#ifndef _WIN32
#include "credentials/tests/write_blockers.h"
#endif

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using credentials::FileError;

const common::CodePage& cp1252()
{
    static const common::CodePage page("CP1252");
    return page;
}

class CredentialsFile : public ::testing::Test {
protected:
    QString path(const QString& name = "file.txt") const { return dir.filePath(name); }
    QString write(const QByteArray& bytes, const QString& name = "file.txt") const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    QByteArray contents(const QString& name = "file.txt") const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

class CredentialsFileRead : public CredentialsFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CredentialsFileRead, ReadsLines)
{
    EXPECT_EQ(credentials::readLines(write(GetParam().bytes), cp1252()), GetParam().lines);
}

const QString eAcute = QString::fromUtf8("\u00e9");

INSTANTIATE_TEST_SUITE_P(
    Encodings, CredentialsFileRead,
    ::testing::Values(ReadCase{"utf8_bom", "\xEF\xBB\xBFh\xC3\xA9\r\nx", {"h" + eAcute, "x"}},
                      ReadCase{"no_bom_is_code_page", "h\xC3\xA9", {QString::fromUtf8("h\u00c3\u00a9")}},
                      ReadCase{"no_bom_cp1252", "h\xE9\x80", {QString::fromUtf8("h\u00e9\u20ac")}},
                      ReadCase{"utf16le_bom", QByteArray("\xFF\xFEh\0\xE9\0\r\0\n\0x\0", 12), {"h" + eAcute, "x"}},
                      ReadCase{"utf16be_bom", QByteArray("\xFE\xFF\0h\0\xE9\0\n\0x", 10), {"h" + eAcute, "x"}},
                      ReadCase{"bom_only", "\xEF\xBB\xBF", {}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(LineEnds, CredentialsFileRead,
                         ::testing::Values(ReadCase{"empty_file", "", {}}, ReadCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
                                           ReadCase{"lf", "a\nb\n", {"a", "b"}}, ReadCase{"cr", "a\rb\r", {"a", "b"}},
                                           ReadCase{"last_line_without_end", "a\r\nb", {"a", "b"}},
                                           ReadCase{"only_a_line_end", "\r\n", {""}},
                                           ReadCase{"empty_lines_kept", "a\r\n\r\n\nb", {"a", "", "", "b"}},
                                           ReadCase{"lf_then_cr_is_two_ends", "a\n\rb", {"a", "", "b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CredentialsFile, CommentLinesGoOthersStay)
{
    EXPECT_EQ(credentials::withoutComments({"#x", " #x", "", "a#", "#", "b"}), QStringList({" #x", "", "a#", "b"}));
    EXPECT_TRUE(credentials::withoutComments({"#one", "#two"}).isEmpty());
}

TEST_F(CredentialsFile, RecordsAreWholeGroupsOfFive)
{
    for (const auto& [lines, records] : {std::pair{0, 0}, {4, 0}, {5, 1}, {9, 1}, {12, 2}, {15, 3}})
        EXPECT_EQ(credentials::recordCount(QStringList(lines, "x")), records) << lines;
}

TEST_F(CredentialsFile, BinaryFileIsRefusedNamingTheFile)
{
    for (const QByteArray& bytes :
         {QByteArray("abc\0def", 7), QByteArray("\xEF\xBB\xBF\0x", 5), QByteArray("\xFF\xFEx\0\0\0", 6)}) {
        const QString file = write(bytes, "noenc-urls-pats.txt");
        try {
            credentials::readLines(file, cp1252());
            FAIL() << "no error";
        } catch (const FileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QDir::toNativeSeparators(file))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("not a text file")) << e.what();
        }
    }
}

// A credentials file of a few accounts takes a few hundred bytes: one of a gigabyte is a
// mistake, refused at once with its size rather than read for minutes.
TEST_F(CredentialsFile, FileOverSixteenMebibytesIsRefusedNamingItsSize)
{
    constexpr qint64 ceiling = 16 * 1024 * 1024;
    const QByteArray line = QByteArray(1023, 'x') + '\n';
    const struct {
        const char* title;
        qint64 size;         // of a file of 1 KiB lines, cut at this size
        const char* refusal; // empty: read
    } cases[] = {
        {"exactly 16 MiB", ceiling, ""},
        {"one byte more", ceiling + 1, "16777217 bytes"},
        {"a gigabyte", qint64(1) << 30, "1073741824 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QFile file(path("big.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (qint64 written = 0; written < std::min(c.size, ceiling + 1); written += line.size())
            file.write(line.left(std::min<qint64>(line.size(), c.size - written)));
        ASSERT_TRUE(file.resize(c.size)); // the rest of a gigabyte as a sparse tail
        file.close();
        try {
            const QStringList lines = credentials::readLines(path("big.txt"), cp1252());
            EXPECT_STREQ(c.refusal, "");
            EXPECT_EQ(lines.size(), ceiling / line.size());
        } catch (const FileError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path("big.txt")))) << e.what();
            EXPECT_TRUE(message.contains(c.refusal)) << e.what();
            EXPECT_TRUE(message.contains("16 MiB")) << e.what();
            EXPECT_STRNE(c.refusal, "") << e.what();
        }
    }
}

#ifndef _WIN32 // /dev/zero
TEST_F(CredentialsFile, DeviceThatNeverEndsIsRefused)
{
    try {
        credentials::readLines("/dev/zero", cp1252());
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("is not a regular file but a device")) << e.what();
    }
}
#endif

TEST_F(CredentialsFile, MissingOrUnopenableFileNamesFileAndReason)
{
    const struct {
        QString file;
        const char* reason; // in the system's words
    } cases[] = {
#ifdef _WIN32
        {path("missing.txt"), "not found"}, {dir.path(), "not a regular file but a directory"}
#else
        {path("missing.txt"), "No such file"}, {dir.path(), "directory"}
#endif
    };
    for (const auto& c : cases) {
        try {
            credentials::readLines(c.file, cp1252());
            FAIL() << "no error";
        } catch (const FileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QDir::toNativeSeparators(c.file))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.reason, Qt::CaseInsensitive)) << e.what();
        }
    }
}

TEST_F(CredentialsFile, WritesCodePageWithCrLfAfterEveryLine)
{
    credentials::writeLinesAtomically(path(), {"a", "", QString::fromUtf8("\u20ac\u4f55")}, cp1252());
    EXPECT_EQ(contents(), QByteArray("a\r\n\r\n\x80?\r\n"));
    EXPECT_EQ(credentials::readLines(path(), cp1252()), QStringList({"a", "", QString::fromUtf8("\u20ac?")}));
}

TEST_F(CredentialsFile, NoLinesIsAnEmptyFileReplacingTheOld)
{
    write("old\r\n");
    credentials::writeLinesAtomically(path(), {}, cp1252());
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(contents(), QByteArray());
    EXPECT_EQ(entries(), QStringList({"file.txt"}));
}

#ifndef _WIN32 // the ways to make a write fail are POSIX's
TEST_F(CredentialsFile, FailedWriteLeavesThePreviousFileWhole)
{
    const QByteArray old = "old line\r\n";
    write(old);
    {
        credentials::testing::FileSizeLimit limit(64);
        EXPECT_THROW(credentials::writeLinesAtomically(path(), QStringList(20, "a longer line"), cp1252()), FileError);
    }
    EXPECT_EQ(contents(), old);
    EXPECT_EQ(entries(), QStringList({"file.txt"})); // no temporary file left behind
}
#endif

#ifndef _WIN32
TEST_F(CredentialsFile, ReadOnlyDirectoryLeavesThePreviousFileWhole)
{
    const QByteArray old = "old line\r\n";
    write(old);
    {
        credentials::testing::ReadOnlyDirectory readOnly(dir.path());
        if (!readOnly.blocks())
            GTEST_SKIP() << "this file system lets root write into any directory";
        try {
            credentials::writeLinesAtomically(path(), {"new"}, cp1252());
            FAIL() << "no error";
        } catch (const FileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path())) << e.what();
        }
    }
    EXPECT_EQ(contents(), old);
}
#endif

TEST_F(CredentialsFile, TargetThatCannotBeReplacedIsReported)
{
    QDir(dir.path()).mkpath("file.txt/inside");
    EXPECT_THROW(credentials::writeLinesAtomically(path(), {"new"}, cp1252()), FileError);
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

} // namespace
