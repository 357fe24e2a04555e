// libcurl loaded at the first request: the library found and its functions used, and a library
// that is missing or is not libcurl said in the error rather than crashing.
#include "repodesk/engine/http/curl_library.h"
#include "repodesk/engine/http/http_client.h"

#include <gtest/gtest.h>
#include <string>

namespace repodesk {
namespace {

TEST(CurlLibrary, LoadsTheSystemsLibcurl)
{
    const CurlLibrary& curl = curlLibrary();
    EXPECT_STREQ(curl.easyStrerror(CURLE_OK), "No error");
    CURL* handle = curl.easyInit();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(curl.easySetopt(handle, CURLOPT_URL, "https://127.0.0.1/"), CURLE_OK);
    curl.easyCleanup(handle);
}

struct UnusableCase {
    const char* name;
    const char* fileName;
    const char* said; // in the error
};

class CurlLibraryUnusable : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(CurlLibraryUnusable, SaysWhich)
{
    try {
        loadCurlLibrary(QString::fromUtf8(GetParam().fileName));
        FAIL() << "loaded";
    } catch (const HttpTransportError& failure) {
        EXPECT_NE(std::string(failure.what()).find(GetParam().said), std::string::npos) << failure.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CurlLibraryUnusable,
                         ::testing::Values(UnusableCase{"Missing", "libcurl-absent.so.4", "libcurl-absent.so.4"},
                                           UnusableCase{"NotLibcurl", "libc.so.6",
                                                        "Cannot use libc.so.6: it has no curl_global_init"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace repodesk
