#pragma once
// A throw-away certificate authority and the server certificate it issues for
// 127.0.0.1 and localhost, made fresh for every server.
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>

namespace hostsim {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct TlsMaterial {
    std::unique_ptr<X509, X509Free> serverCertificate;
    std::unique_ptr<EVP_PKEY, KeyFree> serverKey;
    std::string caPem; // the CA certificate a client must trust
};

// Raises std::runtime_error when OpenSSL fails.
TlsMaterial makeTlsMaterial();

} // namespace hostsim
