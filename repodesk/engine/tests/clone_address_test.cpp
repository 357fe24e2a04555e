// Which clone addresses from answers may carry an account's token.
#include "repodesk/engine/migration/clone_address.h"

#include <gtest/gtest.h>

namespace repodesk {
namespace {

struct AddressCase {
    const char* name;
    QString address;
    QString accountBase;
    QString refusal; // empty: accepted
};

class CloneAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(CloneAddress, IsAcceptedOnlyWhereTheTokenCanGoNowhereElse)
{
    EXPECT_EQ(cloneAddressRefusal(GetParam().address, GetParam().accountBase), GetParam().refusal);
}

const QString kNotPlain = "not a plain http or https address";
const QString kHttpOnHttps = "plain http, but the account is reached over https";

INSTANTIATE_TEST_SUITE_P(
    Addresses, CloneAddress,
    ::testing::Values(AddressCase{"Https", "https://gitlab.com/a/b.git", "https://gitlab.com/api/v4", ""},
                      AddressCase{"HttpsFromAPlainHttpAccount", "https://h/a.git", "http://h:3000/api/v1", ""},
                      AddressCase{"HttpFromAPlainHttpAccount", "http://192.168.1.5:3000/a/b.git",
                                  "http://192.168.1.5:3000/api/v1", ""},
                      AddressCase{"HttpFromAnHttpsAccount", "http://gitlab.com/a/b.git", "https://gitlab.com/api/v4",
                                  kHttpOnHttps},
                      AddressCase{"MetadataAddressOverHttp", "http://169.254.169.254/latest/meta-data", "https://h/api",
                                  kHttpOnHttps},
                      AddressCase{"HttpWithoutAnAccount", "http://h/a.git", "", kHttpOnHttps},
                      AddressCase{"FileAddress", "file:///etc", "http://h/api", kNotPlain},
                      AddressCase{"ExtCommand", "ext::sh -c touch% /tmp/x", "http://h/api", kNotPlain},
                      AddressCase{"LocalPath", "/srv/git/a.git", "http://h/api", kNotPlain},
                      AddressCase{"OptionLike", "--upload-pack=touch /tmp/x", "http://h/api", kNotPlain},
                      AddressCase{"UpperCaseScheme", "HTTPS://h/a.git", "https://h/api", kNotPlain},
                      AddressCase{"BlankInside", "https://h/a b.git", "https://h/api", kNotPlain},
                      AddressCase{"QuoteInside", "https://h/a\"b.git", "https://h/api", kNotPlain},
                      AddressCase{"LineBreakInside", "https://h/a\nb.git", "https://h/api", kNotPlain}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace repodesk
