#include "credentials/tcodec.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using credentials::CodecError;
using credentials::TCodec;

const common::CodePage& cp1252()
{
    static const common::CodePage page("CP1252");
    return page;
}

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The cipher bytes behind a cipher text, decoded by Qt rather than by the codec.
QByteArray cipherBytes(const QString& cipherText)
{
    return QByteArray::fromBase64(cipherText.toLatin1());
}

// Published Blowfish vectors, run through the whole codec: a key of 2L bytes is
// the password of L UTF-16 code units with those bytes, and in ISO-8859-1 every
// byte is one character, so the line's first block is the vector's plaintext.
// Keys of odd length cannot come from a password and are left out.
TEST(TCodecBlowfish, PublishedVectorsGiveTheFirstBlock)
{
    QFile file(QStringLiteral(BLOWFISH_VECTORS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << BLOWFISH_VECTORS;
    const common::CodePage latin1("ISO-8859-1");
    int checked = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        ASSERT_EQ(fields.size(), 3) << line.constData();
        const QByteArray key = QByteArray::fromHex(fields[0]);
        if (key.size() % 2 != 0)
            continue;
        QString password;
        for (qsizetype i = 0; i < key.size(); i += 2)
            password += QChar(static_cast<char16_t>(quint8(key[i]) | quint8(key[i + 1]) << 8));
        TCodec codec(latin1);
        codec.Password(password);
        const QString cipherText = codec.EncryptAnsiString(QString::fromLatin1(QByteArray::fromHex(fields[1])));
        EXPECT_EQ(cipherBytes(cipherText).left(8).toHex().toUpper(), fields[2]) << "key " << fields[0].constData();
        EXPECT_EQ(codec.DecryptAnsiString(cipherText), QString::fromLatin1(QByteArray::fromHex(fields[1])));
        ++checked;
    }
    EXPECT_GT(checked, 30); // the file was found and parsed
}

// Cipher texts computed independently (Python: hashlib, base64 and the
// cryptography package's Blowfish), pinning key derivation, padding and Base64.
struct PinnedCase {
    const char* name;
    QString password;
    QString line;
    QString cipherText;
};

class TCodecPinned : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(TCodecPinned, EnciphersToTheKnownTextAndBack)
{
    const auto& c = GetParam();
    TCodec codec(cp1252());
    codec.Password(c.password);
    EXPECT_EQ(codec.EncryptAnsiString(c.line), c.cipherText);
    EXPECT_EQ(codec.DecryptAnsiString(c.cipherText), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TCodecPinned,
    ::testing::Values(PinnedCase{"one_char_password_two_byte_key", "a", "hello", "s1FAbDiLXYs="},
                      PinnedCase{"password_of_28_is_56_key_bytes", "abcdefghijklmnopqrstuvwxyz01",
                                 "https://api.github.com", "smsHLUqAJr4eREyJD00NiFrup4opYkjt"},
                      PinnedCase{"password_of_29_is_hashed", "abcdefghijklmnopqrstuvwxyz012", "ghp_0123456789abcdef",
                                 "UIF2SGV9cojty9IwWc0ONGZZvyNJv3DI"},
                      PinnedCase{"short_non_ascii_password_unconverted", u("Schl\u00fcssel\u20ac"), "12345678",
                                 "6FMI22VUpbCsX3t38rkQqg=="},
                      PinnedCase{"long_password_hashed_after_replacement",
                                 u("lange-Passphrase mit \u00fc, \u20ac und \u4f55 darin"), "alice", "A7U8L2ZBcII="},
                      PinnedCase{"line_holding_byte_0x80", "key", u("Preis 5\u20ac"), "rdFbgjCNH1z3PwqWMt38TA=="}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TCodecKey, LongPasswordIsHashedAfterCodePageReplacement)
{
    const QString withCjk = u("a password longer than 28 code units \u4f55");
    const QString withQuestionMark = "a password longer than 28 code units ?";
    TCodec a(cp1252()), b(cp1252());
    a.Password(withCjk);
    b.Password(withQuestionMark);
    EXPECT_EQ(a.EncryptAnsiString("line"), b.EncryptAnsiString("line"));
}

TEST(TCodecKey, ShortPasswordKeepsCharactersOutsideTheCodePage)
{
    TCodec a(cp1252()), b(cp1252());
    a.Password(u("\u4f55\u304b"));
    b.Password("??");
    EXPECT_NE(a.EncryptAnsiString("line"), b.EncryptAnsiString("line"));
    EXPECT_EQ(a.DecryptAnsiString(a.EncryptAnsiString("line")), "line");
}

TEST(TCodecKey, NewPasswordReplacesTheKeyAndEmptyOneKeepsIt)
{
    TCodec codec(cp1252());
    codec.Password("first");
    const QString underFirst = codec.EncryptAnsiString("line");
    codec.Password("");
    EXPECT_EQ(codec.EncryptAnsiString("line"), underFirst);
    codec.Password("second");
    EXPECT_NE(codec.EncryptAnsiString("line"), underFirst);
    codec.Password("first");
    EXPECT_EQ(codec.EncryptAnsiString("line"), underFirst);
}

// n bytes are padded to 8 * (n / 8 + 1) and Base64 gives 4 characters per 3 bytes.
TEST(TCodecLength, LinesOfZeroTo24Bytes)
{
    TCodec codec(cp1252());
    codec.Password("k");
    for (int n = 0; n <= 24; ++n) {
        SCOPED_TRACE(n);
        const QString line(n, u'x');
        const QString cipherText = codec.EncryptAnsiString(line);
        if (n == 0) {
            EXPECT_EQ(cipherText, "");
        } else if (n < 8) {
            EXPECT_EQ(cipherText.size(), 12);
            EXPECT_TRUE(cipherText.endsWith('=') && !cipherText.endsWith("=="));
        } else if (n < 16) {
            EXPECT_EQ(cipherText.size(), 24);
            EXPECT_TRUE(cipherText.endsWith("=="));
        } else if (n < 24) {
            EXPECT_EQ(cipherText.size(), 32);
            EXPECT_FALSE(cipherText.contains('='));
        } else {
            EXPECT_EQ(cipherText.size(), 44);
        }
        EXPECT_EQ(codec.DecryptAnsiString(cipherText), line);
    }
}

TEST(TCodecLine, BytesEqualToTheMarkerComeBackIntact)
{
    TCodec codec(cp1252());
    codec.Password("k");
    for (const QString& line : {u("\u20ac"), u("\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"),
                                u("\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"), u("abc\u20ac\u20ac")})
        EXPECT_EQ(codec.DecryptAnsiString(codec.EncryptAnsiString(line)), line);
}

TEST(TCodecLine, SameLineSameTextAndSharedBlocksShareThePrefix)
{
    TCodec codec(cp1252());
    codec.Password("k");
    EXPECT_EQ(codec.EncryptAnsiString("token"), codec.EncryptAnsiString("token"));
    const QString a = codec.EncryptAnsiString("https://one.example");
    const QString b = codec.EncryptAnsiString("https://two.example");
    EXPECT_EQ(a.left(10), b.left(10));
    EXPECT_NE(a.mid(11), b.mid(11));
}

TEST(TCodecLine, CharacterOutsideTheCodePageComesBackReplaced)
{
    TCodec codec(cp1252());
    codec.Password("k");
    EXPECT_EQ(codec.DecryptAnsiString(codec.EncryptAnsiString(u("tok\u4f55en"))), "tok?en");
}

struct DamagedCase {
    const char* name;
    QString cipherText;
    QString plain; // expected result when no error
    bool paddingError;
};

class TCodecDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(TCodecDamaged, DecipheringIsLenientOrFailsOnLength)
{
    const auto& c = GetParam();
    TCodec codec(cp1252());
    codec.Password("a");
    if (c.paddingError) {
        try {
            codec.DecryptAnsiString(c.cipherText);
            FAIL() << "no error";
        } catch (const CodecError& e) {
            EXPECT_STREQ(e.what(), "Invalid ciphertext - block padding is corrupted.");
        }
    } else {
        EXPECT_EQ(codec.DecryptAnsiString(c.cipherText), c.plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TCodecDamaged,
                         ::testing::Values(DamagedCase{"empty", "", "", false}, DamagedCase{"one_char", "s", "", false},
                                           DamagedCase{"three_chars", "s1F", "", false},
                                           DamagedCase{"leftover_ignored", "s1FAbDiLXYs=xyz", "hello", false},
                                           DamagedCase{"sixteen_chars_twelve_bytes", "s1FAbDiLXYsAAAAA", "", true},
                                           DamagedCase{"equals_inside_shortens_a_group", "s1FA=DiLXYs=", "", true},
                                           DamagedCase{"line_break_inside", "s1FAbDiL\nXYs=", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TCodecErrors, UnkeyedCodecRefusesBothDirections)
{
    TCodec codec(cp1252());
    codec.Password("");
    try {
        codec.EncryptAnsiString("x");
        FAIL() << "no error";
    } catch (const CodecError& e) {
        EXPECT_STREQ(e.what(), "TSimpleCodec.Begin_EncryptMemory - Wrong mode.");
    }
    try {
        codec.DecryptAnsiString("s1FAbDiLXYs=");
        FAIL() << "no error";
    } catch (const CodecError& e) {
        EXPECT_STREQ(e.what(), "TSimpleCodec.Begin_DecryptMemory - Wrong mode.");
    }
}

TEST(TCodecErrors, WrongKeyGivesTextWithoutError)
{
    TCodec right(cp1252()), wrong(cp1252());
    right.Password("right");
    wrong.Password("wrong");
    for (const QString line : {"a", "https://api.github.com", "ghp_abcdefghijklmnopqrstuvwxyz0123456789"}) {
        QString result;
        EXPECT_NO_THROW(result = wrong.DecryptAnsiString(right.EncryptAnsiString(line)));
        EXPECT_NE(result, line);
    }
}

} // namespace
