#include "credentials/base64.h"

#include <cstdint>

namespace credentials {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::uint32_t sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 0;
}

} // namespace

std::string encodeBase64(const SecureBytes& bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (left > 1)
            group |= std::uint32_t(bytes[i + 1]) << 8;
        if (left > 2)
            group |= bytes[i + 2];
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? alphabet[group & 63] : '=';
    }
    return text;
}

SecureBytes decodeBase64Leniently(std::string_view text)
{
    SecureBytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t start = 0; start + 4 <= text.size(); start += 4) {
        std::uint32_t group = 0;
        int count = 0;
        while (count < 4 && text[start + count] != '=') {
            group = (group << 6) | sextet(text[start + count]);
            ++count;
        }
        group <<= 6 * (4 - count);
        for (int b = 0; b < count * 6 / 8; ++b)
            bytes.push_back(static_cast<unsigned char>(group >> (16 - 8 * b)));
    }
    return bytes;
}

} // namespace credentials
