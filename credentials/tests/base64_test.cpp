#include "credentials/base64.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

using credentials::SecureBytes;

QByteArray toQt(const SecureBytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(Base64, EncodesAsRfc4648)
{
    for (int n = 0; n <= 10; ++n) {
        SecureBytes bytes;
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<unsigned char>(0xF0 ^ (i * 37)));
        EXPECT_EQ(QByteArray::fromStdString(credentials::encodeBase64(bytes)), toQt(bytes).toBase64()) << n;
    }
}

struct DecodeCase {
    const char* name;
    const char* text;
    QByteArray bytes;
};

class Base64Lenient : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Lenient, Decodes)
{
    EXPECT_EQ(toQt(credentials::decodeBase64Leniently(GetParam().text)).toHex(), GetParam().bytes.toHex());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Lenient,
    ::testing::Values(DecodeCase{"empty", "", ""}, DecodeCase{"fewer_than_four", "QUJ", ""},
                      DecodeCase{"whole_group", "QUJD", "ABC"}, DecodeCase{"one_equals", "QUI=", "AB"},
                      DecodeCase{"two_equals", "QQ==", "A"},
                      DecodeCase{"equals_ends_its_group_only", "QQ==QUJD", "AABC"},
                      DecodeCase{"one_char_before_equals_gives_nothing", "Q===QUJD", "ABC"},
                      DecodeCase{"leftover_ignored", "QUJDRA", "ABC"},
                      DecodeCase{"outside_alphabet_is_zero_bits", "QU*D", QByteArray::fromHex("414003")},
                      DecodeCase{"all_outside", "....", QByteArray(3, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
