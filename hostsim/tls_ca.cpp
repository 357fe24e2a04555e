#include "hostsim/tls_ca.h"

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace hostsim {
namespace {

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("cannot make the test certificates: ") + what);
}

std::unique_ptr<EVP_PKEY, KeyFree> newKey()
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "certificate extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

std::unique_ptr<X509, X509Free> newCertificate(const char* commonName, EVP_PKEY* key)
{
    std::unique_ptr<X509, X509Free> certificate(X509_new());
    check(certificate != nullptr, "certificate");
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // An hour back, for clocks that differ a little; a month ahead, for a long demo.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 30L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("hostsim"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

} // namespace

TlsMaterial makeTlsMaterial()
{
    auto caKey = newKey();
    auto ca = newCertificate("hostsim throw-away CA", caKey.get());
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0, "signing the CA");

    TlsMaterial material;
    material.serverKey = newKey();
    material.serverCertificate = newCertificate("127.0.0.1", material.serverKey.get());
    X509* server = material.serverCertificate.get();
    X509_set_issuer_name(server, X509_get_subject_name(ca.get()));
    addExtension(server, ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server, ca.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(server, ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server, ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(server, ca.get(), NID_authority_key_identifier, "keyid:always");
    check(X509_sign(server, caKey.get(), EVP_sha256()) > 0, "signing the server certificate");

    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, ca.get());
    char* data = nullptr;
    long length = BIO_get_mem_data(out, &data);
    material.caPem.assign(data, static_cast<size_t>(length));
    BIO_free(out);
    return material;
}

} // namespace hostsim
