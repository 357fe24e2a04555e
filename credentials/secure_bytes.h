#pragma once
// Byte buffers that are overwritten with zeros when released: key material and
// plain text must not linger in freed memory.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <openssl/crypto.h>

namespace credentials {

template <typename T> struct CleansingAllocator : std::allocator<T> {
    using value_type = T;
    template <typename U> struct rebind {
        using other = CleansingAllocator<U>;
    };
    CleansingAllocator() = default;
    template <typename U> CleansingAllocator(const CleansingAllocator<U>&) noexcept {}
    void deallocate(T* p, std::size_t n)
    {
        OPENSSL_cleanse(p, n * sizeof(T));
        std::allocator<T>::deallocate(p, n);
    }
};

using SecureBytes = std::vector<unsigned char, CleansingAllocator<unsigned char>>;

// Moves the bytes of a plain string into a SecureBytes and wipes the string.
inline SecureBytes takeBytes(std::string& bytes)
{
    SecureBytes out(bytes.begin(), bytes.end());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
    return out;
}

} // namespace credentials
